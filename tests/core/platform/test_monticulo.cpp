// The start-up heap: once prepared, a part of the heap is advised for 2 MB pages and stays
// so while the program allocates and frees as a start-up does, where the system offers
// such pages on request.

#include "core/platform/monticulo.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <vector>

namespace {

QByteArray modoPaginasGrandes() {
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a mapping of the heap is advised for huge pages ("hg" among its flags).
bool monticuloConPaginasGrandes() {
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QRegularExpression cabecera(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
    bool enMonticulo = false;
    for (const QByteArray &linea : f.readAll().split('\n')) {
        if (cabecera.match(QString::fromLatin1(linea)).hasMatch())
            enMonticulo = linea.trimmed().endsWith("[heap]");
        else if (enMonticulo && linea.startsWith("VmFlags:") && linea.contains(" hg"))
            return true;
    }
    return false;
}

}  // namespace

class TestMonticulo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quedaAconsejadoTrasUsarlo() {
        if (!modoPaginasGrandes().contains("[madvise]") &&
            !modoPaginasGrandes().contains("[always]"))
            QSKIP("El sistema no ofrece páginas grandes a petición");
        qx::prepararMonticuloDeArranque();
        std::vector<void *> bloques;
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            for (int i = 0; i < 4000; ++i) bloques.push_back(std::malloc(700));
            for (void *b : bloques) std::free(b);
            bloques.clear();
        }
        QVERIFY(monticuloConPaginasGrandes());
    }
};

QTEST_MAIN(TestMonticulo)
#include "test_monticulo.moc"
