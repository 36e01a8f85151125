// The message a second start of the program sends to the running one: its
// command-line arguments, each whole, as a length-prefixed list. The
// receiver answers with one acknowledgement byte once it has taken them.
//
// Layout (all numbers 32-bit little-endian): the byte count of the rest,
// then "KVSH", the argument count, and per argument its byte count and bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kHandOverAck = 'A';
// A message larger than this is refused; no command line comes near it.
inline constexpr size_t kHandOverMaxBytes = 16u << 20;
inline constexpr uint32_t kHandOverMaxArgs = 65536;

std::string HandOverEncode(const std::vector<std::string>& args);

enum class HandOverResult { Complete, NeedMore, Invalid };

// Decodes one message from the front of the bytes; on Complete, *consumed is
// its length and *args the arguments.
HandOverResult HandOverDecode(const uint8_t* data, size_t size, std::vector<std::string>* args, size_t* consumed);

// The command line of an argument list as the command-line functions split
// it: arguments with blanks (or empty ones) in double quotes.
std::string HandOverCommandLine(const std::vector<std::string>& args);
