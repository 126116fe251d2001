// Names of the box-art images: folder on the web host, file-name suffix and local file.
#include "rk/RKFile.h"
#include "rk/RKUtilities.h"

namespace {

struct BoxArtName {
    const char* folder;
    const char* suffix;
};

// Indexed by the RK_WS_BoxArtSize value. Folder and suffix are equal except in the row
// "135s"/"135".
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
    const unsigned index = static_cast<unsigned>(size);
    // The cast to unsigned turns a negative size into a large index, so it fails the same bound as
    // a size past the end and yields null.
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
    // Example: path "/cache/" with size 0 gives "/cache/" + prefix + "95.jpg". A path with no '/'
    // has '/' appended by GetFolderName.
    return RKFile::GetFolderName(path) + prefix + BoxArtSize2ImageSize(size) + ".jpg";
}
