// The program's own TIFF codec, low level: the byte-order wrapper over a
// stream, the first image directory of a file being read, the tag directory
// being built for writing, and the strip machinery that hands out decoded
// bytes. Everything the file states (offsets, counts, sizes) is checked
// against the file length and the pixel block before it is used.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"
#include "foundation/Streams/Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

// Tags the codec reads or writes.
enum : uint16_t {
    kTiffTagNewSubfileType = 254,
    kTiffTagImageWidth = 256,
    kTiffTagImageLength = 257,
    kTiffTagBitsPerSample = 258,
    kTiffTagCompression = 259,
    kTiffTagPhotometric = 262,
    kTiffTagImageDescription = 270,
    kTiffTagStripOffsets = 273,
    kTiffTagSamplesPerPixel = 277,
    kTiffTagRowsPerStrip = 278,
    kTiffTagStripByteCounts = 279,
    kTiffTagXResolution = 282,
    kTiffTagYResolution = 283,
    kTiffTagPlanarConfiguration = 284,
    kTiffTagResolutionUnit = 296,
    kTiffTagPredictor = 317,
    kTiffTagExtraSamples = 338,
    kTiffTagIptc = 33723,
    kTiffTagPhotoshop = 34377,
    kTiffTagIccProfile = 34675,
};

// The routes' status for a PhotometricInterpretation without a colour space.
inline constexpr StatusCode kStatusTiffNoColorSpace = 20508;

// Field types.
enum : uint16_t {
    kTiffByte = 1,
    kTiffAscii = 2,
    kTiffShort = 3,
    kTiffLong = 4,
    kTiffRational = 5,
    kTiffUndefined = 7,
};

// Compression codes: the file's, and the code under which LZW with the
// horizontal predictor is kept. It lies outside the 16-bit range of the
// file's codes so that no file code (7 is JPEG) can be taken for it.
inline constexpr uint32_t kTiffCompressionNone = 1;
inline constexpr uint32_t kTiffCompressionLzw = 5;
inline constexpr uint32_t kTiffCompressionJpeg = 7;
inline constexpr uint32_t kTiffCompressionPackBits = 32773;
inline constexpr uint32_t kTiffCompressionLzwPredictor = 0x10005;

// Element size of a field type.
uint32_t TiffTypeSize(uint16_t type);

// One open TIFF file. Values are swapped whenever the file's order differs
// from the host's. The stream belongs to the caller.
struct TiffStream {
    bool fileIsLittleEndian = true;
    TFile* stream = nullptr;
    uint32_t fileLength = 0xFFFFFFFFu;  // known length; checks of offsets use it
    bool Swaps() const;
};

// One directory entry converted to host order; raw keeps the four value
// bytes as the file holds them (for in-line arrays).
struct TiffIfdEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
    uint8_t raw[4];
};

// A whole image directory in host order.
struct TiffIfd {
    std::vector<TiffIfdEntry> entries;
    uint32_t nextOffset = 0;
};

// A tag of a directory being written: its value bytes in host order.
struct TiffTag {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> bytes;  // count x element size
};

// The tag set written as the file's only directory, kept in tag order.
struct TiffDirectory {
    uint16_t byteOrder = 0;
    uint16_t magic = 42;
    uint32_t firstOffset = 8;
    std::vector<TiffTag> tags;
};

struct TiffDecoder;

// The first image directory of a file being read, with its strip state.
struct TiffImage {
    TiffStream* stream = nullptr;
    bool swap = false;
    uint32_t width = 0;
    uint32_t length = 0;
    uint32_t compression = kTiffCompressionNone;
    uint32_t xNumerator = 0, xDenominator = 0;
    uint32_t yNumerator = 0, yDenominator = 0;
    uint32_t bitsPerSample = 0;
    uint32_t samplesPerPixel = 1;
    uint32_t planarConfiguration = 1;
    uint32_t predictor = 1;
    ColorDataType colorSpace = 0;
    uint32_t resolutionUnit = 2;
    std::unique_ptr<TiffIfd> ifd;

    // Strip state.
    std::vector<uint32_t> stripOffsets;
    std::vector<uint32_t> stripByteCounts;
    uint32_t stripCount = 0;       // the shorter of the two arrays
    uint32_t stripIndex = 0;       // next strip to start
    uint32_t stripRemaining = 0;   // bytes of the current strip not yet consumed
    std::vector<uint8_t> decodeBuffer;
    uint32_t decodedAvailable = 0;
    uint32_t readPosition = 0;
    StatusCode failure = kStatusOk;  // the decoder's or stream's failure, if any
    TiffDecoder* decoder = nullptr;

    ~TiffImage();
};

// Opening. Mode 1 reads and checks the header (20501 for a bad byte-order
// mark or magic); any other mode prepares writing in host order. The stream's
// length is taken when it can be found.
StatusCode TiffOpen(TFile* stream, int32_t mode, std::unique_ptr<TiffStream>* out);
// The first directory's offset and entry count; 20507 when it cannot be
// reached or does not fit in the file.
StatusCode TiffLocateFirstIfd(TiffStream* ts, uint32_t* outOffset, uint16_t* outCount);
// The first directory in host order, or null.
std::unique_ptr<TiffIfd> TiffReadIfd(TiffStream* ts);

// Tag access over a directory. TiffFindTag answers 20502 (outputs 0) when the
// tag is absent; the search stops at an entry with tag 0.
StatusCode TiffFindTag(const TiffIfd* ifd, uint16_t tag, uint16_t* outType, uint32_t* outCount, uint32_t* outValue);
// The first value, masked to 8 bits for byte types and 16 bits for shorts.
StatusCode TiffGetTagValue(const TiffIfd* ifd, uint16_t tag, uint32_t* outValue);
// All values of a tag in a new vector (count x element size bytes), read from
// the entry or the file; with swap set and the file's order not the host's,
// 2- and 4-byte elements are swapped. A count that does not fit in the file
// gives 20501.
StatusCode TiffGetTagArray(const TiffImage* image, uint16_t tag, std::vector<uint8_t>* outData,
                           uint32_t* outElementSize, uint32_t* outCount, uint16_t* outType, bool swap);
// Numerator and denominator of a RATIONAL tag.
StatusCode TiffGetRational(TiffStream* ts, const TiffIfd* ifd, uint16_t tag, uint32_t* outNumerator,
                           uint32_t* outDenominator);
// The file's compression (1 when absent); LZW with Predictor 2 becomes
// kTiffCompressionLzwPredictor.
StatusCode TiffGetCompression(const TiffIfd* ifd, uint32_t* outCode);
// The colour space of PhotometricInterpretation: 0 'GRAY', 1 grey-as-light,
// 2 'RGB ', 5 'CMYK', 8 'LabS', 9 'Lab '; 0 for anything else.
ColorDataType TiffColorDataTypeOf(const TiffIfd* ifd);
// Bytes per sample (bits rounded up to whole bytes) x samples per pixel.
uint32_t TiffBytesPerPixel(const TiffImage* image);

// The image of the first directory (read when ifd is null), or null when the
// directory cannot be read or lacks ImageWidth, ImageLength or BitsPerSample.
std::unique_ptr<TiffImage> TiffImageOpen(TiffStream* ts, std::unique_ptr<TiffIfd> ifd, int32_t directory);
// Whether the image can be decoded into memory: 20508 without a colour
// space, 20217 for bits other than 8 and 16, 20505 for separate planes,
// 20501 when there are fewer samples than the colour space has channels,
// 20504 for a compression without a decoder.
StatusCode TiffImageCheck(const TiffImage* image);
// The pixel bytes of the whole image (64 bits); 21002 beyond the largest
// block an image may have, 20501 when the strips of the file cannot hold
// that many bytes, or one row of them, even at the compression's best ratio.
StatusCode TiffImageCheckSize(const TiffImage* image, uint64_t* outBytes);
// Whether the file is long enough to decode to that many pixel bytes at the
// compression's best ratio.
bool TiffImageFileCanHold(const TiffImage* image, uint64_t bytes);

// The strip decoders behind TiffReadStripData.
StatusCode TiffDecoderCreate(TiffImage* image);
StatusCode TiffStripStart(TiffImage* image, uint32_t offset, uint32_t byteCount);
StatusCode TiffReadStripData(TiffImage* image, uint32_t* inOutConsumed, uint32_t* inOutCapacity, uint8_t* buffer);
void TiffDecoderFree(TiffImage* image);

// Reads the strip arrays (the shorter one counts), allocates the decode
// buffer (65536 bytes trimmed to whole pixels) and creates the decoder.
StatusCode TiffStripsBegin(TiffImage* image);
void TiffStripsEnd(TiffImage* image);
// Up to count decoded bytes of the image, strip after strip, 16-bit samples
// in host order; answers the number delivered. Fewer than asked means the
// strips ended or failed (image->failure then holds the failure).
uint32_t TiffReadBytes(TiffImage* image, uint32_t count, uint8_t* destination);
// The next decoded byte, or -1 when the strips ended or failed.
int TiffReadByte(TiffImage* image);
// The status for a read that got fewer bytes than the image needs.
StatusCode TiffShortReadStatus(const TiffImage* image);

// Writing.
void TiffDirInit(TiffDirectory* directory);
// Sets a tag (replacing one of the same number, keeping tag order); data
// holds count elements in host order. 21002 without memory.
StatusCode TiffDirSetTag(TiffDirectory* directory, uint16_t tag, uint16_t type, uint32_t count, const void* data);
// Writes header, directory and out-of-line values; the first write error.
StatusCode TiffDirWrite(TiffStream* ts, const TiffDirectory* directory);
void TiffDirFree(TiffDirectory* directory);
// The offset just past the directory and its out-of-line values.
uint32_t TiffDirDataOffset(const TiffDirectory* directory);
// Builds the standard tags into directory (or a temporary one) and writes
// it; the pixel data follows directly. 20505 for a colour space TIFF cannot
// take, 20506 for an image without pixels or whose pixel bytes do not fit a
// 32-bit offset.
StatusCode TiffWriteHeader(TiffStream* ts, uint32_t width, uint32_t height, uint32_t xNumerator,
                           uint32_t xDenominator, uint32_t yNumerator, uint32_t yDenominator,
                           ColorDataType colorSpace, uint32_t extraChannels, uint16_t resolutionUnit,
                           uint32_t bitsPerSample, TiffDirectory* directory);

// The row form conversions between memory and file.
// File to memory: grey-as-light inverted, 'LabS' to unsigned Lab.
void TiffRowsToMemory(ColorDataType fileSpace, uint32_t bitsPerSample, uint32_t pixelCount, uint32_t extraChannels,
                      uint8_t* pixels);
// Memory to file: Lab with signed a and b, n-colour inks after the fourth
// inverted (8-bit), grey-as-light inverted.
void TiffRowsToFile(ColorDataType memorySpace, uint32_t bitsPerSample, uint32_t pixelCount,
                    uint32_t extraChannels, const uint8_t* source, uint8_t* destination);
// The memory colour space of a file colour space (grey-as-light is 'GRAY',
// 'LabS' is 'Lab ').
ColorDataType TiffMemorySpace(ColorDataType fileSpace);
