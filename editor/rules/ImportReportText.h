#pragma once

#include "QuestionImport.h"

#include <QString>

namespace editor {

// The filters of the import's file dialog: the first, the default, tells the format from the content; each
// of the others names one format.
QString ImportFileFilters();

// The format a filter of ImportFileFilters names; Auto for the others (an empty or unknown one among them).
TQuestionFormat ImportFormatOfFilter(const QString& filter);

// The text of the box that tells a teacher what an import brought: how many questions were read and taken,
// then one line per question left out or changed, at most maxLines of them and the count of the rest.
QString ImportReportText(const TImportReport& report, int maxLines = 15);

// The text of the error box for a file that gave no test: the reason, or that no question could be taken.
QString ImportRefusalText(const QString& fileName, const TImportReport& report, int maxLines = 15);

} // namespace editor
