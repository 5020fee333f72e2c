#pragma once

#include <QDialog>

class QCheckBox;

// What goes into an export with pictures: the PDF's strips of thumbnails and, for a signed
// bundle, the full images instead of the thumbnails. A bundle's dialog also shows the key's
// fingerprint, for the user to give the client by another way than the bundle.
class ExportOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    // No fingerprint: a PDF alone, whose only choice is the strips.
    explicit ExportOptionsDialog(const QString &fingerprint, QWidget *parent = nullptr);

    bool pdfScreenshots() const;
    bool fullImages() const;

private:
    QCheckBox *m_pdfScreenshots = nullptr;
    QCheckBox *m_fullImages = nullptr;
};
