// The English language table that the build embeds: its layout (the "WIN"
// header, one "number TAB text CR LF" line per message, numbers ascending) and
// the texts of the general status codes, which users see when a call fails.
#include "foundation/Resources/EmbeddedResources.h"
#include "foundation/System/StatusCode.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// When error is set, texts still holds the lines accepted before the fault, so a caller has to
// check error before relying on texts.
struct EnglishTable {
    std::map<long, std::string> texts;
    std::string error;   // first layout fault found, empty when none
};

// Reads the table strictly, so that any layout fault is reported with its line.
EnglishTable ReadEnglishTable(std::string_view bytes)
{
    EnglishTable table;
    constexpr std::string_view kHeader = "WIN\r\n";
    // substr clamps to the available length, so input shorter than the header, including empty
    // input, compares unequal here and is reported as a header fault.
    if (bytes.substr(0, kHeader.size()) != kHeader) {
        table.error = "the first line is not WIN CR LF";
        return table;
    }
    bytes.remove_prefix(kHeader.size());
    // A negative number such as -5 does parse, but it is not above this start value, so the
    // ascending check below turns it away.
    long previous = -1;
    for (int lineNo = 2; !bytes.empty(); ++lineNo) {
        const size_t end = bytes.find("\r\n");
        const std::string_view line = bytes.substr(0, end);
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // This test has to come before the prefix is removed: npos + 2 wraps round to 1, which
        // would drop a single byte and carry on in the middle of the line.
        if (end == std::string_view::npos) {
            table.error = where + "does not end with CR LF";
            return table;
        }
        bytes.remove_prefix(end + 2);
        const size_t tab = line.find('\t');
        long number = 0;
        const char* first = line.data();
        // Without a TAB the range ends at the end of the line, so that from_chars gets a valid
        // range; the check below then rejects the line.
        const char* last = line.data() + (tab == std::string_view::npos ? line.size() : tab);
        const auto [ptr, ec] = std::from_chars(first, last, number);
        // The order matters: once a TAB is known to exist the line has at least one character, so
        // line[0] can be read. ptr != last catches trailing characters as in "12x", ec catches a
        // number too large for long, and first == last catches a line that starts with the TAB.
        if (tab == std::string_view::npos || ec != std::errc() || ptr != last || first == last ||
            line[0] == '0') {
            table.error = where + "is not a decimal number, TAB, text";
            return table;
        }
        const std::string_view text = line.substr(tab + 1);
        // Lines are split at CR LF, so a lone LF stays inside a text. For "1 TAB a LF 2 TAB b CR
        // LF" the text would be "a LF 2 TAB b", which is refused here instead of hiding message 2.
        if (text.empty() || text.find_first_of("\r\n\t") != std::string_view::npos) {
            table.error = where + "has an empty text or a control character in it";
            return table;
        }
        // Numbers must rise strictly, so a repeated number fails as well, and the emplace below
        // never meets a key that is already there.
        if (number <= previous) {
            table.error = where + "number " + std::to_string(number) + " is not above " +
                          std::to_string(previous);
            return table;
        }
        previous = number;
        table.texts.emplace(number, std::string(text));
    }
    return table;
}

// The table is parsed once, on the first call, and the tests share the result by reference. A
// fault is kept in the table, so each test asserts on error before it looks at texts.
const EnglishTable& Embedded()
{
    static const EnglishTable table = [] {
        // An absent resource becomes an error text, so the tests fail with a readable message
        // instead of dereferencing null.
        const EmbeddedResource* english = ResFindEmbedded("TEXT", "EnglishLanguage");
        if (english == nullptr) {
            EnglishTable missing;
            missing.error = "no embedded EnglishLanguage";
            return missing;
        }
        // The view takes its length from the resource's size, so the bytes need no terminating
        // zero. The reader copies the texts into strings of their own.
        return ReadEnglishTable(
            std::string_view(reinterpret_cast<const char*>(english->data), english->size));
    }();
    return table;
}

}  // namespace

// The check of the embedded table is worth no more than the reader's strictness, so the reader is
// tried on small tables first, each faulty one holding a single fault.
TEST(StatusMessages, ReaderRejectsLayoutFaults)
{
    struct Case {
        const char* bytes;
        bool good;
    };
    const Case cases[] = {
        {"WIN\r\n1\ta\r\n2\tb\r\n", true},
        {"WIN\r\n", true},
        {"WIN\n1\ta\r\n", false},          // header without CR
        {"WIN\r\n1\ta\n", false},          // LF only
        {"WIN\r\n1\ta\r\n1\tb\r\n", false},  // repeated number
        {"WIN\r\n2\ta\r\n1\tb\r\n", false},  // descending
        {"WIN\r\n1 a\r\n", false},         // blank instead of TAB
        {"WIN\r\n01\ta\r\n", false},       // leading zero
        {"WIN\r\n1\t\r\n", false},         // empty text
        {"WIN\r\n1\ta\r\n2\tb", false},    // last line unterminated
    };
    // What is compared is whether a fault was found, not its wording, so the messages can change
    // without touching the cases.
    for (const Case& c : cases)
        EXPECT_EQ(ReadEnglishTable(c.bytes).error.empty(), c.good) << c.bytes;
}

TEST(StatusMessages, EmbeddedTableIsWellFormed)
{
    const EnglishTable& table = Embedded();
    // The assertion stops the test on a fault, because the size of a partly read table says
    // nothing.
    ASSERT_EQ(table.error, "");
    // A lower bound leaves room for new messages but notices a table that has lost many of them.
    EXPECT_GE(table.texts.size(), 140u);
}

TEST(StatusMessages, GeneralCodesCarryTheirEnglishTexts)
{
    // Texts are compared byte for byte, with spelling and punctuation as the table holds them, so
    // a change of wording has to be made in both places. The map keeps the first of two entries
    // with the same code.
    const std::map<long, std::string> expected = {
        {kStatusFileInvalidDesc, "kelFileInvalidFileDesc"},
        {kStatusFileLengthFailed, "kelFileLengthFailed"},
        {kStatusGeneralError, "An unknown error occurred. (General error)"},
        {kStatusCancelled, "The process has been cancelled."},
        {kStatusIllegalArgument, "Internal error. (Illegal argument)"},
        {kStatusMiscError, "An error occurred. (Miscanellous error)"},
        {kStatusPrefsCannotOpen, "The preferences cannot be opened."},
        {kStatusMathSingular, "An error in the math library occurred. (Matrix cannot be inverted.)"},
        {kStatusMathNoConvergence, "Math error: kelMathNoConvergence"},
        {kStatusMathOutOfRange, "Math error: kelOutOfRange"},
        {kStatusMathDivZero, "Math error: kelMathDivZero"},
        {kStatusFileFormat, "Error in file format."},
        {kStatusFileCannotOpen, "The file cannot be opened!"},
        {kStatusFileNotFound, "File not found error."},
        {kStatusShortcutUnresolved, "Cannot resolve the shortcut or alias."},
        {kStatusAliasUnresolved, "Cannot resolve the shortcut or alias."},
        {kStatusPdfCannotProcess, "This PDF could not be processed."},
        {kStatusSerialTimeout, "Communication problem with the serial interface. (Timeout)"},
        {kStatusIllegalMeasureMode, "Illegal measurement mode. Check your instrument configuration."},
        {kStatusCommunication, "Communication problem."},
        {kStatusTooManyDialogs, "No more dialogs may be opened. Please close unused dialogs."},
        {kStatusTiffIfdNotFound, "Error in TIFF file. (IFD not found)"},
        {kStatusSwatchelFull, "More colors cannot be handled by the Swatchel."},
        {kStatusColorIllegalArgument, "An error in the color modules occurred. (Illegal argument)"},
        {kStatusCannotAverageSpectral,
         "None-spectral measurement data and spectral measurement data can't be averaged."},
        {kStatusReferenceNotComparable, "The reference data is not comparable"},
        {kStatusMeasurementDataError, "An error occurred in the measurement data !"},
        {kStatusSystemError, "System error!"},
        {kStatusOutOfMemory, "Out of memory"},
        {kStatusNetworkError, "Network error"},
        {kStatusColorTronSystemError, "ColorTron error: CdErrSystemError"},
        {kStatusColorTronBatteryLow, "ColorTron error: CdErrBatteryLow"},
        {kStatusColorTronDeviceNotOpen, "ColorTron error: CdErrDeviceNotOpen"},
        {kStatusInvalidFileName, "An invalid file name was specified!"},
        {kStatusUnknownFileFormat, "Unkown File Format."},
        {kStatusSelectedNotLab, "The selected profile is not an Lab profile. Please select another."},
        {kStatusFeatureMissing, "kelFeatureMissing"},
        {kStatusComponentMissing, "A component is missing."},
        {kStatusSelectedIsPrinter,
         "The selected profile is a printer profile. It cannot be used as input profile. "
         "Please select another."},
        {kStatusDoneFolderConflict,
         "The selected folder cannot be used as done folder, because it conflicts with the hot "
         "folder or destination folder. Please select another folder."},
        {kStatusHotFolderNotDistinct,
         "The hot folder must be different from the done folder and destination folder"},
    };
    const EnglishTable& table = Embedded();
    ASSERT_EQ(table.error, "");
    for (const auto& [code, text] : expected) {
        const auto found = table.texts.find(code);
        // The assertion is fatal because the next line dereferences the iterator.
        ASSERT_NE(found, table.texts.end()) << "no text for " << code;
        EXPECT_EQ(found->second, text) << "code " << code;
    }
}

TEST(StatusMessages, ControlCodesHaveNoText)
{
    const EnglishTable& table = Embedded();
    ASSERT_EQ(table.error, "");
    // The casts give the braced list one element type, which is also the key type of the table.
    for (long code : {long(kStatusNoObject), long(kStatusNotHandled), long(kStatusHandled)})
        EXPECT_EQ(table.texts.count(code), 0u) << code;
}

namespace {

// Every status the code can answer with: the named status constants of all
// layers, read from the sources, with the file that names each. Range bounds
// (names ending in First or Last) are no statuses.
std::map<long, std::string> NamedStatuses()
{
    // The first alternative takes names beginning with kStatus in whatever declaration, the second
    // other constants of type StatusCode. Name, equals sign and decimal number must stand on one
    // line, since the files are searched line by line. A hexadecimal value yields just its leading
    // 0, which the range check below drops.
    static const std::regex named(R"((?:\bkStatus\w*|\bconstexpr\s+StatusCode\s+k\w+)\s*=\s*(\d+))");
    static const std::regex bound(R"(\b\w+(?:First|Last)\s*=)");
    std::map<long, std::string> statuses;
    // A new layer has to be added to this list, or its statuses go unchecked. A listed folder that
    // does not exist makes the directory iterator throw, which fails the test.
    for (const char* layer : {"foundation", "colorimetry", "colordata", "icc", "gamut", "imageio", "ui", "filters",
                              "charts", "measuring", "app"}) {
        const std::filesystem::path root = std::filesystem::path(VANTARIS_SOURCE_DIR) / layer;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp") continue;
            std::ifstream file(entry.path());
            std::string line;
            while (std::getline(file, line)) {
                std::smatch match;
                if (!std::regex_search(line, match, named) || std::regex_search(line, bound)) continue;
                const long code = std::stol(match[1].str());
                // The upper limit is the same 32767 that bounds the plain texts in the last test.
                // emplace keeps the first file met for a code, and as directory order is
                // unspecified, the file named in a failure may be any of those that give the code.
                if (code > 0 && code <= 32767) statuses.emplace(code, entry.path().string());
            }
        }
    }
    return statuses;
}

// A text that names an internal identifier ("kelFileReadFailed", "Math
// error: kelMathDivZero") tells the user nothing.
bool NamesAnInternalIdentifier(const std::string& text)
{
    // The word boundary and the capital letter keep ordinary words that merely contain "kel" from
    // matching.
    static const std::regex internal(R"(\bkel[A-Z])");
    return std::regex_search(text, internal);
}

}  // namespace

// What the user is shown for every status the code answers with reads as
// words: the status's own text, or, where that is an internal name the
// published table gives, the plain text beside it.
TEST(StatusMessages, EveryStatusTheCodeAnswersWithHasAPlainText)
{
    const EnglishTable& table = Embedded();
    ASSERT_EQ(table.error, "");
    const std::map<long, std::string> statuses = NamedStatuses();
    // If the scan found nothing, the loop below would pass without checking anything; this floor
    // rules that out.
    ASSERT_GT(statuses.size(), 150u);
    // Control codes carry no text by design; the spot window's "no reading
    // yet" is read by its timer and never shown.
    // The Orvik set-up's answer size is named like a status but is none.
    const std::set<long> neverShown = {kStatusNoObject, kStatusNotHandled, kStatusHandled, 21115, 254};
    // Faults are collected and compared at the end, so one run lists all the statuses that need a
    // text.
    std::ostringstream missing, internal;
    for (const auto& [code, where] : statuses) {
        if (neverShown.count(code) != 0) continue;
        const auto own = table.texts.find(code);
        if (own == table.texts.end()) {
            missing << " " << code << " (" << where << ")";
            continue;
        }
        // The plain text for code n is stored under kPlainStatusTextBase + n and wins over the
        // status's own text. The own text is required even so, as the check above shows.
        const auto plain = table.texts.find(kPlainStatusTextBase + code);
        const std::string& shown = plain != table.texts.end() ? plain->second : own->second;
        if (NamesAnInternalIdentifier(shown)) internal << " " << code << " \"" << shown << "\"";
    }
    EXPECT_EQ(missing.str(), "") << "statuses without a text";
    EXPECT_EQ(internal.str(), "") << "statuses shown by an internal name";
}

TEST(StatusMessages, PlainTextsStandBesideInternalNamesOnly)
{
    const EnglishTable& table = Embedded();
    ASSERT_EQ(table.error, "");
    int plainTexts = 0;
    for (const auto& [number, text] : table.texts) {
        // The base itself would belong to code 0, so the range starts one above it.
        if (number <= kPlainStatusTextBase || number > kPlainStatusTextBase + 32767) continue;
        ++plainTexts;
        const auto own = table.texts.find(number - kPlainStatusTextBase);
        ASSERT_NE(own, table.texts.end()) << number << " stands beside no status";
        // A plain text beside an already readable one would replace it on screen, so it is allowed
        // only where the own text shows an internal name.
        EXPECT_TRUE(NamesAnInternalIdentifier(own->second)) << number << ": " << own->second;
        EXPECT_FALSE(NamesAnInternalIdentifier(text)) << number << ": " << text;
    }
    // Without one plain text in the range, the loop would have proved nothing.
    EXPECT_GT(plainTexts, 0);
}
