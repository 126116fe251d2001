/*
 * Lets the toolkit's serialisation write into and read from an in-memory string instead of a
 * network connection. The constructor installs send and receive callbacks: sending appends to
 * m_XML, and receiving copies out of m_XML starting at m_ReadPos. SetXML replaces the buffer and
 * resets the read position, so it belongs before BeginPut or BeginGet. After a read, GetXML
 * returns only the part the toolkit has not yet consumed.
 */
#include "soap/Serializer.h"

#include <cstring>

#include "RKWSConfig.h"

namespace {

// Only the store's message schema is declared.
struct Namespace kSerializerNamespaces[] = {
    {"RK1", "http://" RKWS_SERVICE_HOST "/api/", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

Serializer::Serializer(bool compress, bool indent)
    : soap(SOAP_ENC_XML, SOAP_ENC_XML | (compress ? SOAP_ENC_ZLIB : 0) | (indent ? SOAP_XML_INDENT : 0)), m_ReadPos(0)
{
    fsend = Serializer_fsend;
    frecv = Serializer_frecv;
    prolog = nullptr;  // no XML declaration
    // The table ends with an all-null entry, and RK1 is its only prefix, so every element the
    // toolkit writes or expects uses RK1.
    soap_set_namespaces(this, kSerializerNamespaces);
}

Serializer::~Serializer()
{
    soap_destroy(this);
    soap_end(this);
}

void Serializer::SetXML(const RKString& text)
{
    m_XML = text;
    m_ReadPos = 0;
}

RKString Serializer::GetXML() const
{
    // When nothing has been consumed, this copies the whole buffer; otherwise it returns only the
    // tail. For example, after the toolkit has read 100 of 250 bytes, it returns the last 150.
    return m_ReadPos == 0 ? m_XML : RKString(m_XML.c_str() + m_ReadPos, m_XML.length() - m_ReadPos);
}

int Serializer::BeginPut()
{
    soap_begin(this);
    const int result = soap_begin_send(this);
    version = 1;
    encodingStyle = nullptr;
    return result;
}

int Serializer::EndPut()
{
    return soap_end_send(this);
}

int Serializer::BeginGet()
{
    soap_begin(this);
    const int result = soap_begin_recv(this);
    // A compressed text whose start cannot be inflated leaves the toolkit's inflate state open.
    if (result != SOAP_OK && zlib_state == SOAP_ZLIB_INFLATE && d_stream) {
        inflateEnd(d_stream);
        zlib_state = SOAP_ZLIB_NONE;
    }
    return result;
}

int Serializer::EndGet()
{
    return soap_end_recv(this);
}

int Serializer::Serializer_fsend(soap* ctx, const char* data, size_t n)
{
    Serializer* self = static_cast<Serializer*>(ctx);
    // Output arrives in chunks and each chunk is appended, so the buffer must be emptied with
    // SetXML before each put.
    self->m_XML.append(data, static_cast<uint32_t>(n));
    return SOAP_OK;
}

size_t Serializer::Serializer_frecv(soap* ctx, char* buf, size_t n)
{
    Serializer* self = static_cast<Serializer*>(ctx);
    // The read position never passes the end of the buffer, so count is at most what is left, and
    // a return of 0 marks the end of input to the toolkit.
    const size_t left = self->m_XML.length() - self->m_ReadPos;
    const size_t count = n < left ? n : left;
    std::memcpy(buf, self->m_XML.c_str() + self->m_ReadPos, count);
    self->m_ReadPos += static_cast<uint32_t>(count);
    return count;
}
