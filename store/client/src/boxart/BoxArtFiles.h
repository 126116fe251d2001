// Box-art names (the folder on the web host, the file-name suffix and the local image file of a
// size) and the filling of image records.
#ifndef RKWS_BOX_ART_FILES_H
#define RKWS_BOX_ART_FILES_H

#include "RK_WS.h"
#include "base/RKString.h"

namespace RKUtilities {

// Folder on the web host and file-name suffix of a box-art size; "" for an unknown size.
const char* BoxArtSize2FolderSize(RK_WS_BoxArtSize size);
const char* BoxArtSize2ImageSize(RK_WS_BoxArtSize size);
// Image file beside path: its folder + prefix + suffix + ".jpg".
RKString GetBoxArtImageFileName(const char* path, const char* prefix, RK_WS_BoxArtSize size);
// Fill an image record (kind 0) with a copy of data (no bytes for empty data), or with the whole
// content of a file; false, with no bytes, when the file is empty or cannot be read in full. Bytes
// the record held before are freed.
void SetImageByData(RK_WS_Image& image, const RKString& data);
bool SetImageByFile(RK_WS_Image& image, const RKString& path);

}  // namespace RKUtilities

#endif
