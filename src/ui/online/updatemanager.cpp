#include "ui/online/updatemanager.h"
#include "ui_updatemanager.h"

#include "ui/common/dialogs.h"
#include "core/displaytext.h"
#include "core/logging.h"
#include "online/network.h"
#include "online/weblinks.h"

#include <QCloseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QVersionNumber>

namespace {
const char ByHandProperty[] = "tolvyByHand";
} // namespace

UpdateManager::UpdateManager(QWidget *parent) : QDialog(parent), ui(new Ui::UpdateManager)
{
    ui->setupUi(this);
    m_template = ui->textBrowser->toHtml();
}

UpdateManager::~UpdateManager()
{
    delete ui;
}

void UpdateManager::startCheck(bool byHand)
{
    if (Online::knownOffline()) {
        qCDebug(lcOnline) << "Session is not working";
        hide();
        if (byHand)
            tell(tr("There is no network: the check for updates could not be made."));
        return;
    }
    QUrl url = WebLinks::serviceUrl(QStringLiteral("/update"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("version"), QLatin1String(WebLinks::Version));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(Online::TransferTimeoutMs);
    auto *manager = new QNetworkAccessManager(this);
    // With the request: the check at start may still run when the user asks.
    manager->setProperty(ByHandProperty, byHand);
    connect(manager, &QNetworkAccessManager::finished, this, &UpdateManager::processUpdate);
    manager->get(request);
}

QString UpdateManager::messageFor(const QString &answer) const
{
    QString html = m_template;
    html.replace(QLatin1String("DOWNLOAD_URL"),
                 WebLinks::serviceUrl(QStringLiteral("/download")).toString().toHtmlEscaped());
    html.replace(QLatin1String("CHANGELOG_URL"),
                 WebLinks::serviceUrl(QStringLiteral("/changelog")).toString().toHtmlEscaped());
    html.replace(QLatin1String("EXISTING_VERSION"), QLatin1String(WebLinks::Version));
    // Text from the network is shown, never rendered or linked, and on its one line.
    html.replace(QLatin1String("NEW_VERSION"),
                 DisplayText::cut(DisplayText::oneLine(answer), 100).toHtmlEscaped());
    return html;
}

void UpdateManager::processUpdate(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is no version: only a successful answer can announce one.
    const bool answered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    // White space alone is how many web frameworks say "nothing new".
    const QString version = answered ? QString::fromUtf8(reply->readAll()).trimmed() : QString();
    const QString running = QLatin1String(WebLinks::Version);
    const bool byHand = reply->manager()->property(ByHandProperty).toBool();
    if (isNewer(version, running)) {
        ui->textBrowser->setHtml(messageFor(version));
        setVisible(true);
    } else {
        hide();
        const bool named = !QVersionNumber::fromString(version).isNull();
        if (byHand && answered && (version.isEmpty() || named))
            tell(tr("You have the latest version (%1).").arg(running));
        else if (byHand && answered)
            tell(tr("The check for updates failed: the web site's answer names no version."));
        else if (byHand)
            tell(tr("The check for updates failed: %1")
                     .arg(status != 0 ? tr("the web site answered with status %1").arg(status)
                                      : reply->errorString()));
    }
    reply->close();
    reply->deleteLater();
    reply->manager()->deleteLater();
}

bool UpdateManager::isNewer(const QString &answer, const QString &running)
{
    const QVersionNumber offered = QVersionNumber::fromString(answer);
    return !offered.isNull() && offered > QVersionNumber::fromString(running);
}

void UpdateManager::tell(const QString &text)
{
    Dialogs::tell(parentWidget(), QMessageBox::Information, tr("Check for Updates"), text);
}

void UpdateManager::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void UpdateManager::on_btnClose_clicked()
{
    hide();
}
