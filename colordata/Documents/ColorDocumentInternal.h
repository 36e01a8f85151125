// Helpers shared by the files of the measurement-data document.
#pragma once
#include <memory>

#include "colordata/DataSet/DataSet.h"

struct DocumentSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using DocumentSetPtr = std::unique_ptr<ColorDataSet, DocumentSetDeleter>;

