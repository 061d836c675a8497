// The package unit of xelrowsclib: nothing but the framework's package glue around the unit
// XelRowsc, and the package's description and version information.
#include "inspector/XelRowsc.h"
#include "vcl/Packages.h"
#include "vcl/Resources.h"

namespace {

constexpr const char* Description = "XEL-ROWSCOPE";

// In dependency order: initialisations run down this list, finalisations up.
const TPackageUnit Units[] = {
    SysInitUnit,
    {"XelRowsc", nullptr, nullptr, &XelRowsc::Register},
    {"xelrowsclib", nullptr, nullptr, nullptr},
};
// Every framework class the unit uses comes from these two.
const char* const Requires[] = {"vcl50", "Vcldb50"};

const TStringResource DescriptionResource("DESCRIPTION", Description);
const TVersionResource Version({1, 0, 0, 0}, {1, 0, 0, 0},
                               {{"CompanyName", "The Rowscope team"},
                                {"FileDescription", "Rowscope"},
                                {"FileVersion", "1.0.0.0"},
                                {"InternalName", "Rowscope"},
                                {"LegalCopyright", "Copyright (C) 2026 The Rowscope team"},
                                {"ProductName", "Rowscope"},
                                {"ProductVersion", "1.0.0.0"}});

}  // namespace

DEFINE_PACKAGE_REQUIRES(Units, Requires, Description, pfRunDesign)
