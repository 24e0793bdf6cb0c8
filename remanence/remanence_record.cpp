#include "remanence/remanence_record.h"

#include <cmath>

#include "common/picture_format.h"
#include "remanence/remanence_data_file.h"

namespace remanence {

using instrument_link::ShowRecordMessage;

namespace {

constexpr std::size_t kMeanWidth = 6;

// The text of a cut mean, or nothing when it does not fit its field.
std::optional<std::string> MeanText(float cut) {
  if (!std::isfinite(cut)) return std::nullopt;
  std::string text = common::PictureFormat(kMeanPicture, cut);
  if (text.size() != kMeanWidth || text.front() == '%') return std::nullopt;
  return text;
}

bool MeansFit(float x, float y, float z) {
  return MeanText(CutToTwoDecimals(x)) && MeanText(CutToTwoDecimals(y)) &&
         MeanText(CutToTwoDecimals(z));
}


}  // namespace

float CutToTwoDecimals(float value) { return std::floor(value * 100.0f + 0.5f) / 100.0f; }

std::optional<StoredMeans> FitMeans(float meanX, float meanY, float meanZ, float refExponent) {
  if (!std::isfinite(meanX) || !std::isfinite(meanY) || !std::isfinite(meanZ)) return std::nullopt;
  // Ends: every division brings the means nearer to the field, and a finite
  // single falls below 1000 after at most 39 of them.
  while (!MeansFit(meanX, meanY, meanZ)) {
    meanX /= 10.0f;
    meanY /= 10.0f;
    meanZ /= 10.0f;
    refExponent += 1.0f;
  }
  return StoredMeans{CutToTwoDecimals(meanX), CutToTwoDecimals(meanY), CutToTwoDecimals(meanZ),
                     refExponent};
}

bool FitsWholeNumberField(float value) { return common::FitsPicture(kWholeNumberPicture, value); }

std::optional<std::string> RemanenceRecord(const RemanenceRecordFields& fields) {
  const std::optional<StoredMeans> means =
      FitMeans(fields.meanX, fields.meanY, fields.meanZ, fields.refExponent);
  if (!means) return std::nullopt;
  const float wholeNumbers[] = {means->refExponent,  fields.samplingAzimuth, fields.samplingDip,
                                fields.planeAzimuth, fields.planeDip,        fields.lineTrend,
                                fields.linePlunge};
  std::string record = common::PictureFormat(kNamePicture, fields.specimenName) +
                       common::PictureFormat(kDemagnetizationPicture, fields.demagnetization);
  for (float mean : {means->meanX, means->meanY, means->meanZ}) {
    record += common::PictureFormat(kMeanPicture, mean);
  }
  for (float value : wholeNumbers) {
    if (!FitsWholeNumberField(value)) return std::nullopt;
    record += common::PictureFormat(kWholeNumberPicture, value);
  }
  record += "\r\n";
  return record;
}

bool WriteRemanenceRecord(platform::Runtime& runtime, platform::RecordFile& file,
                          const RemanenceRecordFields& fields, int& recordCount) {
  const std::optional<std::string> record = RemanenceRecord(fields);
  if (!record) {
    ShowRecordMessage(runtime, kValueTooWide);
    return false;
  }
  const std::optional<std::int64_t> stored = instrument_link::StoreRecord(
      runtime, file, kRemanenceRecordLength, recordCount + 1, *record, RecountRemanenceRecords);
  if (!stored) return false;
  recordCount = static_cast<int>(*stored);
  return true;
}

}  // namespace remanence
