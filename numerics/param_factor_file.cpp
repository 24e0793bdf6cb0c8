#include "numerics/param_factor_file.h"

#include <stdexcept>
#include <utility>

#include "platform/files.h"

namespace numerics {

ParamFactorFile::ParamFactorFile(std::string path) : path_(std::move(path)) {
  Reload();
  if (readFailed_) image_.clear();
}

void ParamFactorFile::Reload() {
  if (unsaved_) return;
  const std::optional<platform::FileIdentity> now = platform::IdentifyFile(path_);
  if (now && identity_ == now) return;
  try {
    platform::RecordFile file(path_, kParamFactorRecordLength);
    const std::int64_t length = file.Length();
    const std::int64_t records = (length + static_cast<std::int64_t>(kParamFactorRecordLength) - 1) /
                                 static_cast<std::int64_t>(kParamFactorRecordLength);
    std::string image;
    for (std::int64_t r = 1; r <= records; ++r) image += file.Read(r);
    image.resize(static_cast<std::size_t>(length));
    image_ = std::move(image);
    readFailed_ = false;
    // Taken before the read when there was a file: a change made while it
    // was read is seen at the next load.
    identity_ = now ? now : platform::IdentifyFile(path_);
  } catch (const platform::FileError&) {
    readFailed_ = true;
    identity_.reset();
  }
}

std::string ParamFactorFile::Read(int record) const {
  if (record < 1) throw std::out_of_range("record numbers start at 1");
  std::string bytes(kParamFactorRecordLength, '\0');
  const std::size_t start = static_cast<std::size_t>(record - 1) * kParamFactorRecordLength;
  for (std::size_t i = 0; i < kParamFactorRecordLength && start + i < image_.size(); ++i) {
    bytes[i] = image_[start + i];
  }
  return bytes;
}

void ParamFactorFile::Write(int record, std::string_view data) {
  if (record < 1) throw std::out_of_range("record numbers start at 1");
  std::string bytes(data.substr(0, kParamFactorRecordLength));
  bytes.resize(kParamFactorRecordLength, ' ');
  const std::size_t start = static_cast<std::size_t>(record - 1) * kParamFactorRecordLength;
  if (image_.size() >= start + kParamFactorRecordLength &&
      image_.compare(start, kParamFactorRecordLength, bytes) == 0) {
    return;
  }
  if (image_.size() < start + kParamFactorRecordLength) image_.resize(start + kParamFactorRecordLength, '\0');
  image_.replace(start, kParamFactorRecordLength, bytes);
  unsaved_ = true;
}

void ParamFactorFile::Commit() {
  if (!unsaved_ && identity_ && platform::IdentifyFile(path_) == identity_) return;
  identity_.reset();
  platform::ReplaceFileContents(path_, image_);
  unsaved_ = false;
  identity_ = platform::IdentifyFile(path_);
}

}  // namespace numerics
