/*
 * Holds the help texts of two sets of keys as constant arrays and hands them out as spans, which
 * stay valid for the whole run of the program. The texts bind nothing: key_table.cc decides what a
 * key does, so a change of binding there has to be repeated here by hand.
 */
#include "tabla/key_help.h"

namespace clientes::tabla {
namespace {

constexpr KeyHelp kTableShapeKeys[] = {
    {"[  ]", "sort up / down by the field (again on another field: a further key)"},
    {"\\", "the table's own order again"},
    {"| text Enter", "keep the records whose field holds the text"},
    {"\"", "keep the records whose field equals this one (empty too)"},
    {"w condition Enter", "keep the records where an SQL condition holds (SQLite files)"},
    {"Backspace", "take the last filter off"},
    {"F", "the field's values, counted: the frequency sheet"},
    {"Ctrl+S", "save what is shown as CSV"},
    {"Esc, Ctrl+C", "stop a sort, filter, count or save still running"},
};

constexpr KeyHelp kFrequencySheetKeys[] = {
    {"Up, Down, PgUp, PgDn", "values"},
    {"Home, End", "first / last value"},
    {"Enter", "back to the table, keeping the records of this value"},
    {"Esc", "back to the table"},
    {"q", "end"},
};

}  // namespace

// The span takes its length from the array, so a new row needs no other change.
std::span<const KeyHelp> TableShapeKeys() { return kTableShapeKeys; }

std::span<const KeyHelp> FrequencySheetKeys() { return kFrequencySheetKeys; }

}  // namespace clientes::tabla
