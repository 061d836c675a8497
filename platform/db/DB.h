// The data-access layer: field types, fields, datasets, data sources and data links.
#pragma once
#include "db/DBCommon.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Fields.h"
