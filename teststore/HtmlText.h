#pragma once

#include <QString>

// Plain text of an HTML fragment as the question formats carry it: tags dropped (block tags and <br> become
// blanks), script and style dropped with their content, character references decoded as HTML5 reads them
// (every named one of HTML5), blanks collapsed.
QString HtmlToPlainText(QStringView html);

// The text with &, <, > and " written as character references, for HTML inside a format.
QString EscapeHtml(const QString& text);
