// The framed stream by which the Access reader process hands its results to the program.
//
// Each frame is a kind byte, a 32-bit payload length and the payload, in this machine's byte
// order (both ends are the same program). The reader sends either the table names (kTables)
// or one kColumns frame and a kRow frame per record, and ends with kEnd, or with kError
// carrying a sentence for the user. Decoding never trusts the stream: a malformed frame
// throws DataError, so a reader that went astray cannot corrupt the program.
#ifndef CLIENTES_PLATFORM_ADO_READER_FRAMES_H_
#define CLIENTES_PLATFORM_ADO_READER_FRAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/field_value.h"

namespace clientes {

enum class FrameKind : uint8_t {
  kTables = 'T', kColumns = 'C', kRow = 'R', kError = 'E', kEnd = 'Z'
};

// Whole frames, ready to write.
std::string TablesFrame(const std::vector<std::string>& names);
std::string ColumnsFrame(const std::vector<ColumnInfo>& columns);
std::string RowFrame(const std::vector<FieldValue>& values);
std::string ErrorFrame(std::string_view description);
std::string EndFrame();

struct Frame {
  FrameKind kind;
  std::string payload;
};

// Splits a byte stream into frames as it arrives.
class FrameSplitter {
 public:
  void Append(std::string_view bytes) { pending_.append(bytes); }
  // The next complete frame, or none while it is still incomplete. Throws DataError for an
  // unknown kind or a length above `max_payload`.
  std::optional<Frame> Next(size_t max_payload);

 private:
  std::string pending_;
  size_t consumed_ = 0;
};

// Payload decoders; each throws DataError when the payload is malformed.
std::vector<std::string> DecodeTables(std::string_view payload);
std::vector<ColumnInfo> DecodeColumns(std::string_view payload);
std::vector<FieldValue> DecodeRow(std::string_view payload, size_t column_count);
std::string DecodeError(std::string_view payload);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_READER_FRAMES_H_
