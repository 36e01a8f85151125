// Writing a chart page by page, each page into a file named after the chosen
// one. A failing page removes only a file this run made; earlier pages and a
// user's existing files stay.
#include "charts/Generator/TestchartGenerator.h"

#include <cstring>
#include <string>

#include "foundation/Files/FileTypes.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"

StatusCode ChartPageFileSpec(const FileSpec& spec, int32_t format, int32_t page, int32_t count, FileSpec* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    if (!spec.HoldsPath() || spec.Path()[0] == '\0') return kStatusNoObject;
    const char* extension = "";
    FileTypeGetMacCodes(format, nullptr, nullptr, &extension);
    if (extension == nullptr) extension = "";

    std::string stem = PathGetFileName(spec.Path());
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && StrCompareNoCase(stem.c_str() + dot + 1, extension) == 0) stem.resize(dot);
    std::string name = stem;
    if (count >= 2) name += "_" + std::to_string(page) + "_" + std::to_string(count);
    name += ".";
    name += extension;

    char path[kPathBufferSize];
    std::strcpy(path, spec.Path());
    const StatusCode status = PathReplaceFileName(path, name.c_str(), sizeof path);
    if (status != kStatusOk) return status;
    return PathSet(out, path);
}

StatusCode TTestchartGeneratorOOAPI::GenerateAllPages(const FileSpec& spec)
{
    if (chart_->GetCount() == 0 || !spec.HoldsPath() || spec.Path()[0] == '\0') return kStatusNoObject;
    // A patch whose colour is no finite number has none on any page (no
    // PDF number, no pixel code): the chart is refused before a page is
    // written, so that no file of an earlier run is replaced.
    if (!chart_->HoldsFiniteValues()) return kStatusIllegalArgument;
    StatusCode status = Update();
    if (status != kStatusOk) return status;
    const int32_t pages = pageCount_;
    for (int32_t i = 0; i < pages && status == kStatusOk; ++i) {
        FileSpec pageSpec;
        status = ChartPageFileSpec(spec, outputFormat_, i + 1, pages, &pageSpec);
        if (status != kStatusOk) break;
        const char* path = pageSpec.Path();
        const bool existed = FileExists(path);
        currentPage_ = i;
        dirty_ = true;
        rebuild_ = true;
        status = Update();
        if (status == kStatusOk && output_ == nullptr) status = kStatusNotDefined;
        if (status == kStatusOk) status = output_->AllocPage();
        if (status == kStatusOk) status = stitcher_->PaintPage(output_.get(), i, unitFlag_);
        if (status == kStatusOk) status = output_->WriteDocument(path);
        if (status != kStatusOk && !existed) FileDelete(path);
    }
    if (output_ != nullptr) output_->FreePage();
    return status;
}
