#pragma once

#include <QDialog>

class QCheckBox;

// What goes into a signed bundle: the PDF's strips of thumbnails, and the full images
// instead of the thumbnails. It also shows the key's fingerprint, for the user to give the
// client by another way than the bundle.
class BundleExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BundleExportDialog(const QString &fingerprint, QWidget *parent = nullptr);

    bool pdfScreenshots() const;
    bool fullImages() const;

private:
    QCheckBox *m_pdfScreenshots = nullptr;
    QCheckBox *m_fullImages = nullptr;
};
