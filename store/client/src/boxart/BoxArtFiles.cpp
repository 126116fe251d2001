/*
 * Maps each box-art size to a folder name on the web host and a file-name suffix, using a table
 * indexed by the size's numeric value, and builds the local image file name from them. It also
 * fills RK_WS_Image records from bytes or from a whole file. Lookup checks the bound, so an
 * unknown size yields "" for both names. Both fill functions first free the record's old bytes
 * with delete[], so a record must arrive with null bytes or bytes from new[].
 */
#include "boxart/BoxArtFiles.h"

#include <cstring>

#include "base/RKFile.h"

namespace {

struct BoxArtName {
    const char* folder;
    const char* suffix;
};

// Entry i serves the size whose value is i, so the order of the rows fixes every web address and
// file name. In one row the folder and the suffix differ ("135s", "135").
const BoxArtName kBoxArtNames[] = {
    {"95", "95"},
    {"175", "175"},
    {"65", "65"},
    {"77", "77"},
    {"102", "102"},
    {"126", "126"},
    {"135s", "135"},
    {"137", "137"},
    {"153", "153"},
    {"177", "177"},
    {"203", "203"},
    {"269", "269"},
    {"321", "321"},
};

const BoxArtName* Lookup(RK_WS_BoxArtSize size)
{
    // A negative size becomes a large unsigned value and fails the bound check like any other
    // unknown size.
    const unsigned index = static_cast<unsigned>(size);
    return index < sizeof kBoxArtNames / sizeof kBoxArtNames[0] ? &kBoxArtNames[index] : nullptr;
}

}  // namespace

const char* RKUtilities::BoxArtSize2FolderSize(RK_WS_BoxArtSize size)
{
    const BoxArtName* name = Lookup(size);
    return name ? name->folder : "";
}

const char* RKUtilities::BoxArtSize2ImageSize(RK_WS_BoxArtSize size)
{
    const BoxArtName* name = Lookup(size);
    return name ? name->suffix : "";
}

RKString RKUtilities::GetBoxArtImageFileName(const char* path, const char* prefix, RK_WS_BoxArtSize size)
{
    // With prefix "abc" and the size at index 1, the name is the folder of path followed by
    // "abc175.jpg".
    return RKFile::GetFolderName(path) + prefix + BoxArtSize2ImageSize(size) + ".jpg";
}

namespace {

void ResetImage(RK_WS_Image& image)
{
    delete[] image.bytes;
    image.bytes = nullptr;
    image.kind = 0;
    image.size = 0;
}

}  // namespace

void RKUtilities::SetImageByData(RK_WS_Image& image, const RKString& data)
{
    ResetImage(image);
    if (data.empty())
        return;
    // The copy holds data.length() bytes and no terminator.
    image.bytes = new unsigned char[data.length()];
    std::memcpy(image.bytes, data.c_str(), data.length());
    image.size = data.length();
}

bool RKUtilities::SetImageByFile(RK_WS_Image& image, const RKString& path)
{
    ResetImage(image);
    RKFile file;
    if (!file.OpenRegular(path.c_str(), "rb"))
        return false;
    const int64_t size = file.GetSize();
    // Because ResetImage has already run, an empty file or one too large for the 32-bit size
    // leaves the record with no bytes.
    if (size <= 0 || size > static_cast<int64_t>(UINT32_MAX))
        return false;
    unsigned char* bytes = new unsigned char[static_cast<size_t>(size)];
    // On a short read the buffer is freed and the record stays empty.
    if (file.Read(bytes, size) != size) {
        delete[] bytes;
        return false;
    }
    image.bytes = bytes;
    image.size = static_cast<uint32_t>(size);
    return true;
}
