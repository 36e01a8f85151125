// Patch names that a measurement text cannot carry as they are: a double
// quote, which no quoting carries to every reader of the format, is saved as
// a single quote (a line end as a blank), and the log names each patch name a
// save changed, for Save as and for an export as text alike. A set whose
// names are all written as they are saves without a word.
#include "AppearanceTestSupport.h"

#include "app/documents/DocumentFromFile.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "support/TempFolder.h"

#include <string>

namespace {

// Three patches named as the text says (a name as Argyll writes it: in
// double quotes, a double quote of its own doubled).
std::string NamedPatchesFile(const std::string& first, const std::string& third)
{
    return "CTI3\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n"
           "1 " + first + " 50 0 0\r\n2 Plain 60 1 1\r\n3 " + third + " 70 2 2\r\nEND_DATA\r\n";
}

class DataSetSavedNames : public DocumentFixture {
protected:
    TTestChartDialog* OpenInWindow(const std::string& name, const std::string& text)
    {
        FileSpec spec;
        EXPECT_EQ(PathSet(&spec, folder.Write(name, text).c_str()), kStatusOk);
        StatusCode status = kStatusOk;
        THandleColor* document = NewDocumentFromFile(&spec, &status);
        EXPECT_EQ(status, kStatusOk);
        return document != nullptr ? OpenWindowOn(document, name.c_str()) : nullptr;
    }

    // The patch names of a saved file as the program reads it.
    std::vector<std::string> SavedNames(const std::string& name)
    {
        const std::string text = folder.Read(name);
        ColorDataSet* set = nullptr;
        EXPECT_EQ(DataSetParseTextAs(text.data(), text.size(), kColorLab, true, false, &set), kStatusOk) << name;
        std::vector<std::string> names;
        for (int32_t i = 0; set != nullptr && i < set->patchCount; ++i) names.push_back(PatchName(set, i));
        DataSetFree(set);
        return names;
    }

    TempFolder folder;
};

TEST_F(DataSetSavedNames, TheLogNamesThePatchNamesASaveChanged)
{
    DocumentLogLines log;
    TTestChartDialog* window = OpenInWindow("quotes.ti3", NamedPatchesFile("\"say \"\"hi\"\"\"", "\"5' 2\"\"\""));
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> saved = {"say 'hi'", "Plain", "5' 2'"};
    const std::string names = "The names: say \"hi\"; 5' 2\"";

    log.lines.clear();
    {
        appearance_test::ChosenFile chosen(folder.File("saved.txt"));
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(SavedNames("saved.txt"), saved);
    ASSERT_EQ(log.lines.size(), 1u) << log.All();
    EXPECT_EQ(log.lines[0].rfind("saved.txt was saved with 2 patch names changed", 0), 0u) << log.All();
    EXPECT_NE(log.lines[0].find(names + "\n"), std::string::npos) << log.All();

    log.lines.clear();
    EXPECT_EQ(window->SaveDocumentAs(folder.File("exported.txt").c_str()), kStatusOk);
    EXPECT_EQ(SavedNames("exported.txt"), saved);
    ASSERT_EQ(log.lines.size(), 1u) << log.All();
    EXPECT_EQ(log.lines[0].rfind("exported.txt was saved with 2 patch names changed", 0), 0u) << log.All();
    EXPECT_NE(log.lines[0].find(names + "\n"), std::string::npos) << log.All();

    // Names written as they are, however they are quoted: nothing to say.
    TTestChartDialog* quiet = OpenInWindow("plain.ti3", NamedPatchesFile("\"it's\"", "'7_'"));
    ASSERT_NE(quiet, nullptr);
    log.lines.clear();
    {
        appearance_test::ChosenFile chosen(folder.File("plain.txt"));
        EXPECT_EQ(quiet->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(SavedNames("plain.txt"), (std::vector<std::string>{"it's", "Plain", "7_"}));
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

} // namespace
