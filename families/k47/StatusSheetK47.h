#pragma once

#include "PrinterLib/StatusSheet.h"

namespace PrinterLib {

// The status sheets of the K47 family's models: categories 00h, 01h, 03h,
// 04h and 07h, asked for in this order with the common category exchange.
// The K47 and K47H models share one table; the D47's lacks items 4Eh and
// 50h of category 01h. Tables are built once, on first use, and only read
// afterwards.
class StatusSheetK47 : public StatusSheet {
public:
    const StatusSheetTable& GetCategoryTable() const override;
    PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                           Entry& entry) override;
};

class StatusSheetK47H_FpFy : public StatusSheet {
public:
    const StatusSheetTable& GetCategoryTable() const override;
    PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                           Entry& entry) override;
};

class StatusSheetK47H_LcLm : public StatusSheet {
public:
    const StatusSheetTable& GetCategoryTable() const override;
    PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                           Entry& entry) override;
};

class StatusSheetK47H_OrV : public StatusSheet {
public:
    const StatusSheetTable& GetCategoryTable() const override;
    PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                           Entry& entry) override;
};

class StatusSheetD47 : public StatusSheet {
public:
    const StatusSheetTable& GetCategoryTable() const override;
    PIOErr GetCategoryInfo(Io& io, Spec& spec, const StatusSheetCategory& category,
                           Entry& entry) override;
};

}  // namespace PrinterLib
