/*
 * Reads the two window forms from the program's Qt resources into a name-keyed map, failing
 * fatally when either is missing or holds no "<ui". Each later request builds a fresh window from
 * the stored bytes. Until LoadWindowDescriptions has run, or after FreeWindowDescriptions,
 * CreateWindowFromDescription returns null.
 */
#include "app/descriptions.h"

#include <QByteArray>
#include <QFile>

#include <map>
#include <string>

#include "app/form_builder.h"
#include "runtime/fatal.h"

namespace {

constexpr std::string_view kWindowNames[] = {"MainWindow", "ListenWindow"};

// std::less<> lets find take a string_view without building a std::string.
std::map<std::string, QByteArray, std::less<>>& Descriptions() {
    static std::map<std::string, QByteArray, std::less<>> descriptions;
    return descriptions;
}

}  // namespace

void LoadWindowDescriptions() {
    // The forms are compiled into a static library, whose resources are
    // registered only on request.
    Q_INIT_RESOURCE(windows);
    for (std::string_view name : kWindowNames) {
        QFile file(QStringLiteral(":/windows/%1.ui").arg(QString::fromUtf8(name)));
        if (!file.open(QIODevice::ReadOnly)) FatalError(0, "载入窗口模板数据段出错!");
        QByteArray form = file.readAll();
        if (!form.contains("<ui")) FatalError(0, "载入窗口模板数据段出错!");
        // Loading again replaces the stored bytes.
        Descriptions()[std::string(name)] = std::move(form);
    }
}

QWidget* CreateWindowFromDescription(std::string_view name) {
    const auto found = Descriptions().find(name);
    if (found == Descriptions().end()) return nullptr;
    return BuildForm(found->second);
}

void FreeWindowDescriptions() { Descriptions().clear(); }
