#pragma once

// The evaluation's settings file PAFA.SAV: 25 fixed 8-byte text records.
// Records 1-6 hold the orientation parameters, the demagnetizing-factor flag
// and the nominal volume, record 7 the validity marker of that group;
// records 8-15 the factor numbers, 16 a marker, 17-24 the factor labels and
// 25 the marker of the factor group. A group counts as written when its last
// record holds exactly the marker.
//
// The file is kept as an image in memory, read anew from the disk at a load
// (Reload) when the file on the disk changed since it was last read or
// written (another inode, size or modification time, or no file), so that a
// change made to the file meanwhile (in the command shell, say) holds for
// the next record. Each group is saved as a whole: the
// new image goes to disk through a temporary file and a rename, so a save
// that is interrupted or fails leaves the previous settings readable.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace numerics {

inline constexpr std::string_view kParamFactorFileName = "PAFA.SAV";
inline constexpr std::size_t kParamFactorRecordLength = 8;
// "|", five blanks, carriage return, line feed.
inline constexpr std::string_view kValidityMarker = "|     \r\n";
inline constexpr int kParamMarkerRecord = 7;
inline constexpr int kFactorNumberMarkerRecord = 16;
inline constexpr int kFactorMarkerRecord = 25;

class ParamFactorFile {
 public:
  // Reads the file at path (creating it, empty, when it is missing). A file
  // that cannot be read counts as empty: it holds no valid group, so the
  // dialogs ask for the settings anew.
  explicit ParamFactorFile(std::string path);

  const std::string& Path() const { return path_; }
  bool ReadFailed() const { return readFailed_; }

  // Reads the file from the disk again if it changed there. While a save has
  // not reached the disk, the image holds the values in use and is kept; a
  // read that fails keeps the image as well (ReadFailed() then holds).
  void Reload();

  // The 8 bytes of record number (from 1); a record beyond the end of the
  // file reads as eight zero bytes.
  std::string Read(int record) const;
  bool HoldsMarker(int record) const { return Read(record) == kValidityMarker; }

  // Puts data (cut or filled with blanks to 8 bytes) into record number of
  // the image; records skipped over at the end are zero bytes, as the disk
  // leaves them. The image then counts as unsaved until a Commit succeeds.
  void Write(int record, std::string_view data);

  // Writes the image to the disk, unless the disk holds it already (no
  // record changed since the file was read or written, and the file is as
  // it was then); throws platform::FileError when it cannot. The image keeps
  // what was written either way.
  void Commit();

  // The whole image, byte for byte.
  const std::string& Bytes() const { return image_; }

 private:
  std::string path_;
  std::string image_;
  bool readFailed_ = false;
  bool unsaved_ = false;  // the image holds writes that the disk has not
  // The file as it was when the image was last read from or written to it.
  std::optional<platform::FileIdentity> identity_;
};

}  // namespace numerics
