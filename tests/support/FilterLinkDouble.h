// The document side of the filter link as the filter tests see it: a small
// interface over a document window, and a double that plays the document
// window's part of the link (keep a source copy, run the prepare/run/after-run
// cycle, take over or release the destination, swap on undo, forward 405,
// send 404 on close). The real document window implements the same interface
// so that the link tests can run on it as well.
#pragma once
#include "colordata/Documents/ColorDocument.h"
#include "filters/FilterDialog.h"
#include "foundation/Objects/ObjectChain.h"

#include <functional>
#include <memory>

class FilterLinkDocument {
public:
    virtual ~FilterLinkDocument() = default;
    // The window object the filter links to.
    virtual TKelObject* Window() = 0;
    // 20002 for a null filter or while a filter is attached; otherwise links
    // the filter, opens its window (flag 1) and, when asked, applies it.
    virtual StatusCode AttachFilter(TFilterDialog* filter, bool runNow) = 0;
    // The data the window shows; null for a window without data.
    virtual THandleColor* ShownData() = 0;
    // True while the shown data is the result of a filter run.
    virtual bool ShowsFilterResult() = 0;
    virtual bool HasFilter() = 0;
    // Edit Undo (command 300).
    virtual StatusCode EditUndo() = 0;
    // The menu's "show filter" (command 1304).
    virtual StatusCode ShowFilter() = 0;
    // Closes the window, which sends 404 to its filter.
    virtual void CloseWindow() = 0;
};

// Makes a document window over the data (taken over; null for no data).
using FilterLinkDocumentFactory = std::function<std::unique_ptr<FilterLinkDocument>(THandleColor* data)>;

// The double's window object.
class DocumentWindowDouble : public TKelObject {
public:
    explicit DocumentWindowDouble(THandleColor* data) : shown_(data) {}
    ~DocumentWindowDouble() override;

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    StatusCode AttachFilter(TFilterDialog* filter, bool runNow);
    void CloseWindow();

    THandleColor* shown_ = nullptr;
    THandleColor* source_ = nullptr;  // kept while and after a filter is attached
    TFilterDialog* filter_ = nullptr; // one reference while attached
    bool showsResult_ = false;
    int32_t redraws = 0;
    int32_t forwarded405 = 0;

private:
    StatusCode RunFilter();
    void SwapShownAndSource();
};

class DocumentDouble : public FilterLinkDocument {
public:
    explicit DocumentDouble(THandleColor* data) : window_(new DocumentWindowDouble(data)) {}
    ~DocumentDouble() override;

    TKelObject* Window() override { return window_; }
    StatusCode AttachFilter(TFilterDialog* filter, bool runNow) override { return window_->AttachFilter(filter, runNow); }
    THandleColor* ShownData() override { return window_->shown_; }
    bool ShowsFilterResult() override { return window_->showsResult_; }
    bool HasFilter() override { return window_->filter_ != nullptr; }
    StatusCode EditUndo() override;
    StatusCode ShowFilter() override;
    void CloseWindow() override { window_->CloseWindow(); }

    DocumentWindowDouble* Double() { return window_; }

private:
    DocumentWindowDouble* window_;
};

std::unique_ptr<FilterLinkDocument> MakeDocumentDouble(THandleColor* data);
