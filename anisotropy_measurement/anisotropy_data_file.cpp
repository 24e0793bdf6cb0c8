#include "anisotropy_measurement/anisotropy_data_file.h"

#include <algorithm>

#include "common/number_text.h"
#include "common/picture_format.h"

namespace anisotropy {

std::vector<common::Vector3> DesignVectors(const MagnetizationDesign& design,
                                           const PositionVectors& slots) {
  std::vector<common::Vector3> vectors;
  for (int k = 1; k <= design.vectors; ++k) {
    const common::Vector3& first = slots[static_cast<std::size_t>(2 * k - 1)];
    if (!design.opposedPairs) {
      vectors.push_back(first);
      continue;
    }
    const common::Vector3& second = slots[static_cast<std::size_t>(2 * k)];
    common::Vector3 half;
    for (int i = 1; i <= 3; ++i) half(i) = (first(i) - second(i)) / 2;
    vectors.push_back(half);
  }
  return vectors;
}

bool DataRecordValuesFit(float directField, float alternatingField,
                         const std::vector<common::Vector3>& vectors) {
  if (!common::FitsPicture(kFieldPicture, directField) ||
      !common::FitsPicture(kFieldPicture, alternatingField)) {
    return false;
  }
  for (const common::Vector3& v : vectors) {
    for (int i = 1; i <= 3; ++i) {
      if (!common::FitsPicture(kComponentPicture, v(i))) return false;
    }
  }
  return true;
}

std::string AnisotropyDataRecord(std::string_view specimenName, float directField,
                                 float alternatingField, const std::vector<common::Vector3>& vectors) {
  std::string line(specimenName);
  line += "," + common::PictureFormat(kFieldPicture, directField);
  line += "," + common::PictureFormat(kFieldPicture, alternatingField);
  for (const common::Vector3& v : vectors) {
    for (int i = 1; i <= 3; ++i) line += "," + common::PictureFormat(kComponentPicture, v(i));
  }
  line += "\r\n";
  return line;
}

bool SpecimenNameAcceptable(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == ',' || c < 0x20 || c == 0x7F;
  });
}

DataFileCheck CheckAnisotropyDataFile(const std::string& path, const MagnetizationDesign& design) {
  const std::optional<std::int64_t> length = platform::FileLength(path);
  if (!length || *length == 0) return {DataFileStatus::Appendable, 0};
  const auto commas = static_cast<std::ptrdiff_t>(2 + design.Values());
  int number = 0;
  {
    platform::TextFile file(path, platform::TextFile::Mode::Read);
    while (std::optional<std::string> line = file.ReadLine()) {
      ++number;
      if (std::count(line->begin(), line->end(), ',') != commas) {
        return {DataFileStatus::OtherValues, number};
      }
    }
  }
  // A record is whole only with its line end; one appended behind a line
  // cut short would be joined to it.
  platform::RecordFile bytes(path, 1);
  if (bytes.Read(*length) != "\n") return {DataFileStatus::UnendedLastLine, number};
  return {DataFileStatus::Appendable, 0};
}

std::vector<std::string> DataFileRefusalLines(const DataFileCheck& check,
                                              const MagnetizationDesign& design,
                                              const std::string& fileName) {
  const std::string head = "=> FILE               " + fileName + " cannot be supplemented !";
  switch (check.status) {
    case DataFileStatus::OtherValues:
      return {head, "   Its line" + common::MessageNumber(static_cast<float>(check.lineNumber)) +
                        " is not a record of" +
                        common::MessageNumber(static_cast<float>(design.Values())) +
                        " values (design " + std::string(1, design.letter) + ")."};
    case DataFileStatus::UnendedLastLine:
      return {head, "   Its last line has no line end: a record was cut short."};
    case DataFileStatus::Appendable:
      break;
  }
  return {};
}

}  // namespace anisotropy
