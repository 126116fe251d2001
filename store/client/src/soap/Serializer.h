// Serializer: a toolkit context that writes a message object as XML text into a buffer and reads
// it back from one. The service calls keep their responses in the cache this way (compressed), and
// the settings file is written and read through it.
//
// Writing: SetXML(""), BeginPut(), object.soap_serialize(&s), object.soap_put(&s, "RKWSLib", NULL),
// EndPut(), GetXML(). Reading: SetXML(text), BeginGet(), object.soap_get(&s, "RKWSLib", NULL),
// EndGet(). The text has the root element "RKWSLib", which declares the RK1 namespace, and no XML
// declaration; compressed input is recognised by its gzip header.
#ifndef RKWS_SERIALIZER_H
#define RKWS_SERIALIZER_H

#include <stdsoap2.h>

#include "base/RKString.h"

class Serializer : public soap {
public:
    // compress: gzip the output; indent: indent the output.
    Serializer(bool compress, bool indent);
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    void SetXML(const RKString& text);
    RKString GetXML() const;

    int BeginPut();
    int EndPut();
    int BeginGet();
    int EndGet();

    // Send and receive functions of the context: append to and take from the buffer.
    static int Serializer_fsend(soap* ctx, const char* data, size_t n);
    static size_t Serializer_frecv(soap* ctx, char* buf, size_t n);

private:
    RKString m_XML;
    uint32_t m_ReadPos;  // bytes of m_XML already handed to the toolkit
};

#endif  // RKWS_SERIALIZER_H
