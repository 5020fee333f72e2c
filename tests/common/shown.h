#pragma once

#include <QString>
#include <QTextDocument>

#include <memory>

// What Qt draws for a text in that format: a label, and a tool tip (AutoText), take it for
// rich text when Qt::mightBeRichText says so.
inline std::unique_ptr<QTextDocument> renderedText(const QString &text,
                                                   Qt::TextFormat format = Qt::AutoText)
{
    auto document = std::make_unique<QTextDocument>();
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        document->setHtml(text);
    else
        document->setPlainText(text);
    return document;
}

// The text the user reads there.
inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    return renderedText(text, format)->toPlainText();
}
