#include "ui/reports/exportoptionsdialog.h"

#include "ui/common/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ExportOptionsDialog::ExportOptionsDialog(const QString &fingerprint, QWidget *parent)
    : QDialog(parent)
{
    const bool bundle = !fingerprint.isEmpty();
    setWindowTitle(bundle ? tr("Export Bundle") : tr("Export Timesheet"));
    auto *layout = new QVBoxLayout(this);
    m_pdfScreenshots = new QCheckBox(tr("&Thumbnail strips in the PDF"), this);
    m_pdfScreenshots->setObjectName(QStringLiteral("pdfScreenshots"));
    m_pdfScreenshots->setChecked(true);
    m_fullImages = new QCheckBox(tr("&Full images instead of thumbnails"), this);
    m_fullImages->setObjectName(QStringLiteral("fullImages"));
    auto *key = new QLabel(
        tr("Signed with this installation's key, fingerprint %1. Give it to your client by "
           "another way than the bundle, so they can tell it came from you.")
            .arg(fingerprint),
        this);
    key->setObjectName(QStringLiteral("fingerprint"));
    key->setTextFormat(Qt::PlainText);
    key->setWordWrap(true);
    key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Dialogs::giveMnemonics(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_pdfScreenshots);
    layout->addWidget(m_fullImages);
    layout->addWidget(key);
    layout->addWidget(buttons);
    m_fullImages->setVisible(bundle);
    key->setVisible(bundle);
}

bool ExportOptionsDialog::pdfScreenshots() const
{
    return m_pdfScreenshots->isChecked();
}

bool ExportOptionsDialog::fullImages() const
{
    return m_fullImages->isChecked();
}
