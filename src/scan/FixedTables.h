#pragma once
// The tables every database of the product has, with their key columns and
// the generators that feed them, in the order they are checked.

namespace brenka {

struct FixedTable {
    const char* table;
    const char* field;
    const char* generator;
};

inline constexpr FixedTable kFixedTables[] = {
    {"JEDTL", "JEDETAILNO", "JEDTLNO_GENERATOR"},
    {"SYNCCHANGELOG", "SYNCCHANGELOGNO", "SYNCCHANGELOGNO_GEN"},
    {"SYNCDBGUID", "SYNCDBGUIDNO", "SYNCDBGUIDNO_GEN"},
    {"SYNCDELETELOG", "SYNCDELETELOGNO", "SYNCDELETELOGNO_GEN"},
    {"SYNCEXPHISTORY", "SYNCEXPHISTORYNO", "SYNCEXPHISTORYNO_GEN"},
    {"SYNCIMPHISTORY", "SYNCIMPHISTORYNO", "SYNCIMPHISTORYNO_GEN"},
    {"SYNCUNRESOLVEDLOG", "SYNCUNRESOLVEDLOGNO", "SYNCUNRESOLVEDLOGNO_GEN"},
};

} // namespace brenka
