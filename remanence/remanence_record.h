#pragma once

// The record stored per measured specimen in the remanence data file: 66
// bytes of text, no separators, ended by CR LF, so that the file also reads
// as a text file of 64-character lines.
//
//   bytes  1-10  specimen name, blank-filled on the right
//         11-18  demagnetization label, blank-filled on the right
//         19-36  the mean components x, y, z through "###.##" each
//         37-40  the decimal exponent of the means through "####"
//         41-64  sampling azimuth and dip, bedding azimuth and dip, fold
//                axis trend and plunge, through "####" each (whole degrees)
//         65-66  CR LF

#include <optional>
#include <string>

#include "link/data_output.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace remanence {

inline constexpr const char* kNamePicture = "\\        \\";           // 10 characters
inline constexpr const char* kDemagnetizationPicture = "\\      \\";  // 8 characters
inline constexpr const char* kMeanPicture = "###.##";
inline constexpr const char* kWholeNumberPicture = "####";

using instrument_link::kValueTooWide;

// What one record holds. The means are in units of 10 to the power
// refExponent; the angles in degrees, as entered or read (the bedding
// azimuth before convention 4 is added, the fold axis trend as entered, the
// plunge after the conventions were applied).
struct RemanenceRecordFields {
  std::string specimenName;
  std::string demagnetization;
  float meanX = 0;
  float meanY = 0;
  float meanZ = 0;
  float refExponent = 0;
  float samplingAzimuth = 0;
  float samplingDip = 0;
  float planeAzimuth = 0;
  float planeDip = 0;
  float lineTrend = 0;
  float linePlunge = 0;
};

// A mean cut to two decimals: value x 100 + 0.5 taken down to the whole
// number not above it, divided by 100.
float CutToTwoDecimals(float value);

// The means as stored, and their exponent.
struct StoredMeans {
  float meanX = 0;
  float meanY = 0;
  float meanZ = 0;
  float refExponent = 0;
};

// The means cut to two decimals. When one of them then does not fit its
// "###.##" field (-99.99 to 999.99), all three are divided by 10 and the
// exponent raised by 1, as often as needed, so the record keeps its length
// and its meaning. Nothing when a mean is not a finite number.
std::optional<StoredMeans> FitMeans(float meanX, float meanY, float meanZ, float refExponent);

// Whether the value, made whole, fits a "####" field (-999 to 9999).
bool FitsWholeNumberField(float value);

// The 66 bytes of the record, or nothing when a mean is not a finite number
// or the exponent or an angle does not fit its "####" field.
std::optional<std::string> RemanenceRecord(const RemanenceRecordFields& fields);

// Stores the specimen's record as record recordCount + 1 of the open data
// file, then closes the file and opens it again, so that the record is on
// the disk before the next specimen is measured; only then is recordCount
// raised to the record's number. When another writer has stored records
// there meanwhile, they are counted again and the record goes behind them
// (so recordCount may grow by more than one). When the record cannot be
// made or written, the file not opened again, or the records cannot be
// counted again so (the file was cut short, or a record cannot go behind
// them without writing over something), a message goes to row 1, column 52
// with a beep, the cursor stays where it was, recordCount is unchanged and
// false is returned; a record that could not be written whole leaves the
// file as it was, and the next call tries the same record number again
// (opening the file first if it is closed).
bool WriteRemanenceRecord(platform::Runtime& runtime, platform::RecordFile& file,
                          const RemanenceRecordFields& fields, int& recordCount);

}  // namespace remanence
