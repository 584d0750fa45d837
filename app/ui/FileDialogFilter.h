#pragma once

// The one place where a file-dialog filter in the classic form
// (" FW table(*.csv; *.tbl)|*.csv; *.tbl||": a description and its patterns
// per pair, every part ended by "|") becomes Qt's name filters
// ("FW table (*.csv *.tbl)").

#include <QStringList>

#include <string>

// One Qt name filter per pair, in order. A description that lists its
// patterns in parentheses shows them once, from the pair's pattern part.
QStringList qtNameFilters(const std::string& filter);
