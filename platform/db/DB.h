// The data-access layer: field types, fields, datasets, data sources and data links. The
// layer's run-time package entry is built in DbPackage.cpp.
#pragma once
#include "db/DBCommon.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Fields.h"
