// The Orvik ASCII protocol: its parsers on answer lines, and its routines
// against the simulated instruments.
#include "SerialTestSupport.h"

#include "measuring/Orvik/OrvikProtocol.h"
#include "sim/OrvikSimulator.h"
#include "support/DecimalCommaLocale.h"
#include "support/NonFiniteNumberTokens.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the text parsers of the Orvik ASCII protocol on literal answer lines, then its send,
// read, identify, connect and open routines over a serial port with a simulated instrument at the
// other end. The simulator records what it receives, so the later tests check the commands sent as
// well as the returned status. The routines keep their time-outs and the last port found in one
// settings object shared by the whole library, which the fixture resets before and after each
// test. A test sets up an instrument first, then opens or connects the port, then compares the
// traffic.
std::string Identity(int32_t code, const std::string& name, const char* type, bool table = false)
{
    // Layout: marker, code, two filler fields (three for a table), 18 character codes, eight zeros
    // and an optional type. "Tabloria" gives eight codes and ten zeros; a name longer than 18 is
    // cut. The uint8_t cast keeps characters above 127 from printing as negative numbers.
    std::string text = "@ " + std::to_string(code) + (table ? " 0" : "") + " 0 0";
    for (size_t i = 0; i < 18; ++i) text += " " + std::to_string(i < name.size() ? uint8_t(name[i]) : 0);
    for (int i = 0; i < 8; ++i) text += " 0";
    return text + (type != nullptr ? std::string(" ") + type : "") + "\r\n";
}

TEST(OrvikParse, TokensAreBoundedAndBlankedOut)
{
    // The text must be a writable array: the tokenizer overwrites each word it takes with blanks,
    // which is how the next call finds the following word without a position argument.
    char text[] = " \tab\r\n12 ";
    char token[kOrvikTokenSize];
    EXPECT_EQ(OrvikNextToken(text, token), kStatusOk);
    EXPECT_STREQ(token, "ab");
    EXPECT_STREQ(text, " \t  \r\n12 ");
    EXPECT_EQ(OrvikNextToken(text, token), kStatusOk);
    EXPECT_STREQ(token, "12");
    // Only blanks and line ends are left by now, so there is no further token to hand out.
    EXPECT_EQ(OrvikNextToken(text, token), kStatusGeneralError);

    // A word that does not fit fails its parse, and every parser with it.
    const std::string longWord(kOrvikTokenSize, '7');
    // The word has exactly kOrvikTokenSize characters, one too many once the terminating zero is
    // counted. The marker in front is a token of its own, so the first call below succeeds and
    // only the second meets the long word.
    std::string line = "@ " + longWord;
    EXPECT_EQ(OrvikNextToken(line.data(), token), kStatusOk);
    EXPECT_EQ(OrvikNextToken(line.data(), token), kStatusBufferTooSmall);
    EXPECT_EQ(OrvikAnswerCode(("@ " + longWord).c_str()), -1);
    EXPECT_EQ(OrvikParseTrigger(("@ 37 " + longWord).c_str()), kStatusMeasureTransmission);
    char name[kOrvikNameSize];
    EXPECT_EQ(OrvikParseIdentity(("@ 49 " + longWord).c_str(), 2, name, nullptr), kStatusInstrumentNotFound);
}

TEST(OrvikParse, AnswersByKind)
{
    EXPECT_EQ(OrvikAnswerCode("xyz 37 0\r\n"), 37);  // the marker is skipped whatever it is
    EXPECT_EQ(OrvikAnswerCode("@ x37"), -1);
    EXPECT_EQ(OrvikAnswerCode(""), -1);

    struct KeyCase {
        const char* line;
        int32_t key;
    };
    // A key counts only in the exact form "18, key, 9": "@ 18 2 9" gives key 2. A different last
    // field, an extra or missing field, or another answer code all give 0, the value for no key.
    for (const KeyCase& c : {KeyCase{"@ 18 2 9", 2}, KeyCase{"@ 18 2 8", 0}, KeyCase{"@ 18 2 9 1", 0},
                             KeyCase{"@ 18 2", 0}, KeyCase{"@ 17 2 9", 0}})
        EXPECT_EQ(OrvikParseKey(c.line), c.key) << c.line;

    struct TriggerCase {
        const char* line;
        StatusCode status;
    };
    // Exactly one whole number must follow code 37. Zero is success and 3 is an error reported by
    // the instrument, while a missing, extra or non-numeric field means the line itself is broken,
    // which has its own status.
    for (const TriggerCase& c : {TriggerCase{"@ 37 0\r\n", kStatusOk}, TriggerCase{"@ 37 3", kStatusMeasuringError},
                                 TriggerCase{"@ 37", kStatusMeasureTransmission},
                                 TriggerCase{"@ 37 0 1", kStatusMeasureTransmission},
                                 TriggerCase{"@ 37 x", kStatusMeasureTransmission}})
        EXPECT_EQ(OrvikParseTrigger(c.line), c.status) << c.line;

    // The value -7 occurs in none of the lines, so it shows whether a refused answer has written
    // to the outputs.
    int32_t illumination = -7, observer = -7, filter = -7;
    // One field short: five must follow code 11, and the last three are illumination, observer and
    // filter in that order.
    EXPECT_FALSE(OrvikParseStatus("@ 11 0 0 3 1", &illumination, &observer, &filter));
    EXPECT_FALSE(OrvikParseStatus("@ 12 0 0 3 1 2", &illumination, &observer, &filter));
    EXPECT_EQ(illumination, -7);
    EXPECT_TRUE(OrvikParseStatus("@ 11 0 0 3 1 2\r\n", &illumination, &observer, &filter));
    EXPECT_EQ(illumination, 3);
    EXPECT_EQ(observer, 1);
    EXPECT_EQ(filter, 2);

    double values[3] = {1, 2, 3};
    // The line is complete, but its last field is 4 where the accepted line below has 0, and that
    // alone refuses the colour.
    EXPECT_EQ(OrvikParseColor("@ 17 0 0 0 50.5 -2 3e1 0 4", values), kStatusMeasureTransmission);
    EXPECT_EQ(OrvikParseColor("@ 17 0 0 0 50.5 -2", values), kStatusMeasureTransmission);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(OrvikParseColor("@ 17 0 0 0 50.5 -2 3e1 0 0\r\n", values), kStatusOk);
    EXPECT_EQ(values[0], 50.5);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], 30);

    // Two fields come before the bands, which run from 0.10 to 0.45 in steps of 0.01, so each
    // position has its own value and a shift by one would show.
    std::string spectrum = "@ 16 0 0";
    for (int i = 0; i < 36; ++i) spectrum += " 0." + std::to_string(10 + i);
    double bands[kOrvikSpectrumBands] = {};
    EXPECT_EQ(OrvikParseSpectrum(spectrum.c_str(), bands), kStatusOk);
    EXPECT_DOUBLE_EQ(bands[0], 0.10);
    EXPECT_DOUBLE_EQ(bands[35], 0.45);
    // Cutting five characters removes " 0.45" and leaves 35 bands, one too few.
    EXPECT_EQ(OrvikParseSpectrum(spectrum.substr(0, spectrum.size() - 5).c_str(), bands), kStatusMeasureTransmission);

    // The state is the second field after code 209. If it is missing, or the code is another one,
    // the result is 0.
    EXPECT_EQ(OrvikParseTableState("@ 209 0 1"), 1);
    EXPECT_EQ(OrvikParseTableState("@ 209 0"), 0);
    EXPECT_EQ(OrvikParseTableState("@ 37 0 1"), 0);
}

TEST(OrvikParse, WholeTokensAsNumbers)
{
    // Each token must be used up whole, with at most one sign. "3e1" is the number 30 but no
    // integer, and 2147483648 is one above the largest int32_t, so it passes only as a double.
    const struct {
        const char* token;
        bool isNumber;
        double number;
        bool isInt;
        int32_t integer;
    } cases[] = {
        {"+12.5", true, 12.5, false, 0}, {"-3", true, -3, true, -3},   {"+7", true, 7, true, 7},
        {"3e1", true, 30, false, 0},     {"+", false, 0, false, 0},    {"+-3", false, 0, false, 0},
        {"--3", false, 0, false, 0},     {"12.5x", false, 0, false, 0}, {"", false, 0, false, 0},
        {"2147483648", true, 2147483648.0, false, 0},
    };
    for (const auto& c : cases) {
        double number = -99;
        int32_t integer = -99;
        EXPECT_EQ(OrvikParseNumber(c.token, &number), c.isNumber) << c.token;
        // On refusal the output must still hold the -99 it started with.
        EXPECT_EQ(number, c.isNumber ? c.number : -99) << c.token;
        EXPECT_EQ(OrvikParseInt(c.token, &integer), c.isInt) << c.token;
        EXPECT_EQ(integer, c.isInt ? c.integer : -99) << c.token;
    }
}

// A value that is no finite number, or beyond a double's range, is no number:
// the colour and spectrum answers holding one are broken, and the caller's
// values stay as they were.
TEST(OrvikParse, AnswersWithANonFiniteValueAreRefused)
{
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        double number = -99;
        EXPECT_FALSE(OrvikParseNumber(token.c_str(), &number));
        EXPECT_EQ(number, -99);
        double values[3] = {1, 2, 3};
        // The bad token is the second of the three values, after a good 50.5. That values[0] is
        // still 1 proves nothing is stored until the whole line has been accepted.
        EXPECT_EQ(OrvikParseColor(("@ 17 0 0 0 50.5 " + token + " 3 0 0\r\n").c_str(), values),
                  kStatusMeasureTransmission);
        EXPECT_EQ(values[0], 1);
        std::string spectrum = "@ 16 0 0";
        // Band 20 is the bad one, so twenty good bands come before it, and bands[0] must still be
        // zero afterwards.
        for (int i = 0; i < 36; ++i) spectrum += i == 20 ? " " + token : " 0.5";
        double bands[kOrvikSpectrumBands] = {};
        EXPECT_EQ(OrvikParseSpectrum(spectrum.c_str(), bands), kStatusMeasureTransmission);
        EXPECT_EQ(bands[0], 0.0);
    }
}

TEST(OrvikParse, NumbersAreReadInTheCLocale)
{
    // Where the decimal sign is a comma, a number reader that follows the locale would stop at the
    // dot and take 50.25 as 50.
    DecimalCommaLocale german;
    if (!german.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    double values[3] = {};
    EXPECT_EQ(OrvikParseColor("@ 17 0 0 0 50.25 -2.5 3 0 0", values), kStatusOk);
    EXPECT_EQ(values[0], 50.25);
    EXPECT_EQ(values[1], -2.5);
}

TEST(OrvikParse, IdentityNameAndModule)
{
    char name[kOrvikNameSize];
    int32_t type = 0;
    // Eighteen non-zero codes still make a terminated name.
    ASSERT_EQ(OrvikParseIdentity(Identity(49, "ABCDEFGHIJKLMNOPQRST", "3").c_str(), 2, name, &type), kStatusOk);
    // Twenty letters went in, but Identity writes only 18 codes, so the name ends at R.
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(type, 3);
    // The number passed after the line is the count of fields between the code and the name: 3 for
    // a table's answer, 2 otherwise. With no type at the end of the line, the type comes out as
    // -1.
    ASSERT_EQ(OrvikParseIdentity(Identity(209, "Tabloria", nullptr, true).c_str(), 3, name, &type), kStatusOk);
    EXPECT_STREQ(name, "Tabloria");
    EXPECT_EQ(type, -1);
    // A line that stops after two character codes is no identity, although those two could be
    // read.
    EXPECT_EQ(OrvikParseIdentity("@ 49 0 0 65 66", 2, name, &type), kStatusInstrumentNotFound);

    struct Case {
        const char* name;
        int32_t type;
        const char* module;      // with the hand-held default
        const char* baseModule;  // without the default and the strip-reader rows
    };
    // Names may carry a suffix, as in "Glimmora 1", and "TraversoT 2" must not be taken for a
    // plain Traverso. Type 7 turns an Ocello into a strip reader, but only when the last argument
    // of the lookup is true.
    const Case cases[] = {
        {"Glimmora 1", 1, kOrvikFalcora, kOrvikFalcora},  {"Falcora", 1, kOrvikFalcora, kOrvikFalcora},
        {"Traverso", 1, kOrvikTraverso, kOrvikTraverso},  {"TraversoT 2", 1, kOrvikTraversoT, kOrvikTraversoT},
        {"Tabloria", 1, kOrvikTabloria, kOrvikTabloria},  {"Ocello", 1, kOrvikOcello, kOrvikOcello},
        {"ZPT 3", 1, kOrvikStripReader, nullptr},         {"Stripola", 1, kOrvikStripReader, nullptr},
        {"Ocello", 7, kOrvikStripReader, kOrvikOcello},   {"Unknown", 1, kOrvikKVT, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(OrvikModuleForName(c.name, c.type, true), c.module) << c.name;
        // EXPECT_STREQ takes two null pointers as equal, so a nullptr in the table demands that no
        // module was found.
        EXPECT_STREQ(OrvikModuleForName(c.name, c.type, false), c.baseModule) << c.name;
    }

    // The first argument is the module asked for, the second the one found. The relation runs one
    // way: a request for Traverso accepts a TraversoT, but not the reverse.
    EXPECT_TRUE(OrvikAcceptsModule(kOrvikFalcora, kOrvikTraverso));
    EXPECT_TRUE(OrvikAcceptsModule(kOrvikFalcora, kOrvikTraversoT));
    EXPECT_TRUE(OrvikAcceptsModule(kOrvikTraverso, kOrvikTraversoT));
    EXPECT_FALSE(OrvikAcceptsModule(kOrvikTraversoT, kOrvikTraverso));
    EXPECT_FALSE(OrvikAcceptsModule(kOrvikKVT, kOrvikOcello));
    EXPECT_FALSE(OrvikAcceptsModule(kOrvikTabloria, kOrvikStripReader));
}

class OrvikProtocol : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        // The settings outlive a test. Without this reset, a 60000 ms time-out or a remembered
        // port from one test would change the waits and the search order in the next.
        OrvikLibrarySettings() = {};
    }
    void TearDown() override
    {
        OrvikLibrarySettings() = {};
        SerialTest::TearDown();
    }
    // The simulated instrument on COM2.
    OrvikSimulator& Instrument(const OrvikSimConfig& config)
    {
        // A second call replaces the simulator, so a reference returned by an earlier call must
        // not be used after it.
        instrument = std::make_unique<OrvikSimulator>(sim, config);
        return *instrument;
    }
    bool Open(speed_t baud = 9600) { return PortOpen(port.get(), 2, baud, true) == kStatusOk; }
    std::unique_ptr<OrvikSimulator> instrument;
};

OrvikSimConfig Ocello()
{
    OrvikSimConfig config;
    config.name = "Ocello 2";
    // OrvikSend puts a wake-up prefix before each command for this module, so the simulated
    // instrument has to expect it.
    config.wantsWakeUp = true;
    return config;
}

OrvikSimConfig Falcora()
{
    OrvikSimConfig config;
    config.name = "Falcora";
    return config;
}

OrvikSimConfig Table(const char* name)
{
    OrvikSimConfig config;
    config.name = name;
    config.table = true;
    return config;
}

TEST_F(OrvikProtocol, WakeUpPrefixOnlyForKvtAndOcello)
{
    Instrument(Ocello());
    ASSERT_TRUE(Open());
    EXPECT_EQ(OrvikSend(kOrvikOcello, port.get(), "; 7\r\n"), kStatusOk);
    EXPECT_EQ(OrvikSend(kOrvikKVT, port.get(), "\r\n"), kStatusOk);
    EXPECT_EQ(OrvikSend(kOrvikFalcora, port.get(), "; 7\r\n"), kStatusOk);
    // The three sends arrive as 200 + 5, 200 + 2 and 5 bytes, 412 in all. The bytes come in
    // asynchronously, so comparing before they are all there would fail at random.
    ASSERT_TRUE(WaitReceived(205 + 202 + 5));
    EXPECT_EQ(sim.Received(), std::string(200, '\xFF') + "; 7\r\n" + std::string(200, '\xFF') + "\r\n; 7\r\n");
}

TEST_F(OrvikProtocol, ReadAnswerReadsOverNoiseAndGivesUpAfterTwentyOneLines)
{
    OrvikSimulator& falcora = Instrument(Falcora());
    falcora.Update([](OrvikSimConfig& c) { c.noiseBefore = 3; });
    ASSERT_TRUE(Open());
    char answer[kOrvikAnswerSize];
    ASSERT_EQ(OrvikSend(kOrvikFalcora, port.get(), "; 32\r\n"), kStatusOk);
    EXPECT_EQ(OrvikReadAnswer(kOrvikFalcora, port.get(), answer, sizeof answer, 37, nullptr, nullptr, 0, 1),
              kStatusOk);
    EXPECT_STREQ(answer, "@ 37 0\r\n");
    // Code 38 is no error: nothing went back to the instrument.
    EXPECT_EQ(falcora.Commands(), "; 32\n");

    // Thirty wrong answers are more than the reader puts up with, so it gives up before the right
    // one could come.
    falcora.Update([](OrvikSimConfig& c) {
        c.noiseBefore = 0;
        c.wrongCodes = 30;
    });
    ASSERT_EQ(OrvikSend(kOrvikFalcora, port.get(), "; 32\r\n"), kStatusOk);
    EXPECT_EQ(OrvikReadAnswer(kOrvikFalcora, port.get(), answer, sizeof answer, 37, nullptr, nullptr, 0, 1),
              kStatusSerialError);
    // Two commands of 6 bytes and 21 replies of 2 bytes make 54.
    ASSERT_TRUE(WaitReceived(2 * 6 + 21 * 2));
    // Each of the first 21 wrong codes was answered with a bare CR LF. The
    // simulator files a line a moment after its bytes arrive, so a loaded
    // machine may show the last one late.
    const std::string expected = "; 32\n; 32\n" + std::string(21, '\n');
    // The loop ends at the deadline even without a match, and the comparison after it then shows
    // what did arrive.
    const uint64_t end = MeasureClockNow() + 2000;
    while (falcora.Commands() != expected && MeasureClockNow() < end) MeasureClockSleep(20);
    EXPECT_EQ(falcora.Commands(), expected);
}

TEST_F(OrvikProtocol, KeyQueryAndStatus)
{
    OrvikSimulator& ocello = Instrument(Ocello());
    ASSERT_TRUE(Open());
    ocello.PressKey(2);
    EXPECT_EQ(OrvikReadKey(kOrvikOcello, port.get()), 2);
    // A key press is handed out once: the first query took it, so this one finds none.
    EXPECT_EQ(OrvikReadKey(kOrvikOcello, port.get()), 0);
    // The key query waits by the shorter probe time-out, and the normal reply time-out must be in
    // force again afterwards.
    EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 5000u);

    int32_t illumination = -1, filter = -1, observer = -1;
    // The filter goes before the observer here, the other way round from OrvikParseStatus.
    EXPECT_EQ(OrvikQueryStatus(kOrvikOcello, port.get(), &illumination, &filter, &observer), kStatusOk);
    EXPECT_EQ(illumination, 3);
    EXPECT_EQ(observer, 1);
    EXPECT_EQ(filter, 1);

    // A silent instrument: the key query gives 0 after the probe time-out,
    // the status query fails and leaves the outputs alone.
    ocello.Update([](OrvikSimConfig& c) { c.silent = true; });
    const uint64_t start = MeasureClockNow();
    EXPECT_EQ(OrvikReadKey(kOrvikOcello, port.get()), 0);
    const uint64_t took = MeasureClockNow() - start;
    // Strict below; above, only well short of the 5000 ms reply time-out, so
    // that a loaded machine cannot fail it.
    EXPECT_GE(took, 400u);
    EXPECT_LT(took, 4000u);
    illumination = -1;
    // Cuts the wait for the silent instrument from 5000 ms to 500.
    OrvikLibrarySettings().replyTimeout = 500;
    EXPECT_EQ(OrvikQueryStatus(kOrvikOcello, port.get(), &illumination, nullptr, nullptr), kStatusSerialTimeout);
    EXPECT_EQ(illumination, -1);
}

TEST_F(OrvikProtocol, IdentifyAcceptsByModule)
{
    struct Case {
        OrvikSimConfig instrument;
        const char* module;
        StatusCode status;
    };
    OrvikSimConfig kvtMeetsOcello = Ocello();
    OrvikSimConfig unknownName = Ocello();
    // A name that fits no known model falls to kOrvikKVT, so a request for that module accepts it,
    // whereas an Ocello asked for as KVT is refused.
    unknownName.name = "Pictor 9";
    OrvikSimConfig garbled = Falcora();
    garbled.garble = true;
    OrvikSimConfig truncated = Falcora();
    truncated.truncate = true;
    const Case cases[] = {
        {Ocello(), kOrvikOcello, kStatusOk},
        {kvtMeetsOcello, kOrvikKVT, kStatusInstrumentNotFound},
        {unknownName, kOrvikKVT, kStatusOk},
        {Table("Traverso"), kOrvikFalcora, kStatusOk},
        {Table("TraversoT"), kOrvikTraverso, kStatusOk},
        {Table("Traverso"), kOrvikTraversoT, kStatusInstrumentNotFound},
        {Table("Tabloria"), kOrvikTabloria, kStatusOk},
        {garbled, kOrvikFalcora, kStatusInstrumentNotFound},
        {truncated, kOrvikFalcora, kStatusInstrumentNotFound},
    };
    ASSERT_TRUE(Open());
    for (const Case& c : cases) {
        OrvikSimConfig config = c.instrument;
        // Whether the prefix is sent depends on the module asked for, not on the instrument that
        // is there, so the simulator must follow the module.
        config.wantsWakeUp = OrvikNeedsWakeUp(c.module);
        Instrument(config);
        // Drops what the case before may have left in the port, such as the rest of a garbled
        // answer, so that it is not read as the reply to this one.
        PortDrain(port.get());
        EXPECT_EQ(OrvikIdentify(c.module, port.get(), nullptr, nullptr, 0, 1), c.status)
            << config.name << " as " << c.module;
        // Must hold after failed identifications too, not just after good ones.
        EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 5000u);
    }
}

TEST_F(OrvikProtocol, ConnectSwitchesASlowInstrumentTo9600)
{
    OrvikSimConfig config = Falcora();
    config.speed = B4800;
    OrvikSimulator& falcora = Instrument(config);
    ASSERT_EQ(OrvikConnect(kOrvikFalcora, port.get(), 2, nullptr, nullptr, 0, 1), kStatusOk);
    EXPECT_EQ(port->baud, 9600);
    termios line{};
    // Reads the settings of the line itself, to show that the new rate reached the terminal and
    // not only the port record.
    ASSERT_TRUE(sim.LineSettings(&line));
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    // 57600, 9600, 19200 are tried before 4800 answers.
    EXPECT_EQ(falcora.Sent(), "; 43\n; 43\n; 43\n; 43\n; 77 30\n; 77 39\n; 7\n");
    // A single-port search leaves the last port alone.
    EXPECT_EQ(OrvikLibrarySettings().lastPort, -1);
}

TEST_F(OrvikProtocol, ConnectSearchesAllPortsAndTriesTheLastPortFirst)
{
    // COM2 cannot be opened, so the search, asked for with port 0, has to carry on to COM5.
    ports.Map(2, "/nonexistent/COM2");
    ports.Map(5, sim.SlavePath());
    OrvikSimulator& falcora = Instrument(Falcora());
    ASSERT_EQ(OrvikConnect(kOrvikFalcora, port.get(), 0, nullptr, nullptr, 0, 1), kStatusOk);
    EXPECT_EQ(OrvikLibrarySettings().lastPort, 5);
    EXPECT_EQ(port->portNumber, 5);
    PortClose(port.get());

    // The next search starts on COM5: it answers at once, at 57600 baud
    // after 9600 now.
    falcora.Update([](OrvikSimConfig& c) { c.speed = B57600; });
    // The simulator's record keeps growing, so the length so far marks where the second search
    // begins.
    const size_t before = falcora.Sent().size();
    ASSERT_EQ(OrvikConnect(kOrvikFalcora, port.get(), 0, nullptr, nullptr, 0, 1), kStatusOk);
    // A single "; 43" shows that the first rate on the first port tried was answered.
    EXPECT_EQ(falcora.Sent().substr(before), "; 43\n; 7\n");

    // When the last port stays silent, it is forgotten and all are searched.
    PortClose(port.get());
    falcora.Update([](OrvikSimConfig& c) { c.silent = true; });
    EXPECT_EQ(OrvikConnect(kOrvikFalcora, port.get(), 0, nullptr, nullptr, 0, 1), kStatusInstrumentNotFound);
    EXPECT_EQ(OrvikLibrarySettings().lastPort, -1);
}

TEST_F(OrvikProtocol, OpenRunsTheModelsStartUp)
{
    OrvikSimulator& table = Instrument(Table("Tabloria"));
    ASSERT_EQ(OrvikOpen(kOrvikTabloria, port.get(), 2), kStatusOk);
    // The first command appears twice because 57600 baud is tried before 9600, where the table
    // answers. The last two commands are this model's start-up.
    EXPECT_EQ(table.Sent(), "; 208 48\n; 208 48\n; 7\n; 208 10\n; 208 36\n");
    EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 60000u);
    EXPECT_EQ(OrvikLibrarySettings().probeTimeout, 60000u);
    PortClose(port.get());

    OrvikSimulator& ocello = Instrument(Ocello());
    ASSERT_EQ(OrvikOpen(kOrvikOcello, port.get(), 2), kStatusOk);
    EXPECT_EQ(ocello.Sent(), "; 43\n; 43\n; 7\n; 77 23\n");
    EXPECT_EQ(ocello.PrefixFaults(), 0);
    // The table's 60000 ms must not carry over: opening another model sets both time-outs anew.
    EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 5000u);
    EXPECT_EQ(OrvikLibrarySettings().probeTimeout, 400u);
    PortClose(port.get());

    // A Falcora on its own, then one mounted on a table, which answers the
    // table's state query and gets the longer key time-out.
    for (const bool mounted : {false, true}) {
        OrvikSimConfig config = Falcora();
        config.table = mounted;
        OrvikSimulator& falcora = Instrument(config);
        ASSERT_EQ(OrvikOpen(kOrvikFalcora, port.get(), 2), kStatusOk);
        EXPECT_EQ(falcora.Sent(), "; 43\n; 43\n; 7\n; 90 1 4 5\n; 208 36\n");
        // Both rounds send the same commands, so the longer time-out can only come from the answer
        // to the last one.
        EXPECT_EQ(OrvikLibrarySettings().probeTimeout, mounted ? 2000u : 400u);
        PortClose(port.get());
    }
}

TEST_F(OrvikProtocol, UnpluggedInstrumentFailsWithinTheTimeOut)
{
    Instrument(Falcora());
    ASSERT_TRUE(Open());
    sim.Unplug();
    char answer[kOrvikAnswerSize];
    // The line that went away says so at once: the instrument is not found.
    EXPECT_EQ(OrvikSend(kOrvikFalcora, port.get(), "; 32\r\n"), kStatusInstrumentNotFound);
    const uint64_t start = MeasureClockNow();
    EXPECT_EQ(OrvikReadAnswer(kOrvikFalcora, port.get(), answer, sizeof answer, 37, nullptr, nullptr, 0, 1),
              kStatusInstrumentNotFound);
    // A lost line must end the read early and with a status of its own, unlike a silent
    // instrument, which runs into the full time-out.
    EXPECT_LT(MeasureClockNow() - start, OrvikLibrarySettings().replyTimeout);
}

} // namespace
