#include "support/lanzador_pruebas.h"

#include "core/util/locale_del_sistema.h"
#include "core/util/oyente_pdf.h"
#include "support/numeros_mal_escritos.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace qxtest {

namespace {

const PruebaDelPrograma *buscarPrueba(const char *nombre, const PruebaDelPrograma *pruebas,
                                      std::size_t cuantas) {
    if (!nombre) return nullptr;
    for (std::size_t i = 0; i < cuantas; ++i)
        if (std::strcmp(pruebas[i].nombre, nombre) == 0) return &pruebas[i];
    return nullptr;
}

// What a folder of the user looked like: whether it is there, when its list of entries
// last changed, and that list.
struct Huella {
    QString ruta;
    bool existe = false;
    qint64 cambio = 0;  // ms since the epoch: a test may change the process's time zone
    QStringList entradas;

    static Huella de(const QString &ruta) {
        Huella h;
        h.ruta = ruta;
        const QFileInfo info(ruta);
        h.existe = info.isDir();
        if (h.existe) {
            h.cambio = info.lastModified().toMSecsSinceEpoch();
            h.entradas = QDir(ruta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                              QDir::Hidden | QDir::System);
        }
        return h;
    }
    bool operator==(const Huella &o) const {
        return existe == o.existe && cambio == o.cambio && entradas == o.entradas;
    }
};

// Each test process runs with a home folder of its own, made empty for it (with its own
// Downloads and Documents folders, the ones Qt's standard paths name there, also in
// QtTest's test mode): a test never reads or writes the user's real folders, and a test
// and its X11 twin may run at the same time. The XDG folders follow the new home. A
// process a test starts again (QUEXAL_CASA_PRUEBA set) stays in its parent's home. In CI
// ($CI set), where nothing else runs, the user's real Downloads and Documents folders are
// looked at before and after: a test that changed them fails. (On a desk other programs
// may change them meanwhile, so there they are not watched.)
class CasaDePrueba {
public:
    CasaDePrueba() {
        if (qEnvironmentVariableIsSet("QUEXAL_CASA_PRUEBA")) return;
        if (!qEnvironmentVariableIsEmpty("CI"))
            for (const auto lugar :
                 {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation})
                for (const QString &ruta : QStandardPaths::standardLocations(lugar))
                    reales_.push_back(Huella::de(ruta));
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/quexal-casa-XXXXXX"));
        if (!dir_->isValid()) return;
        const QString casa = dir_->path();
        // Readable by the helpers run under another user (the PostgreSQL server).
        QFile::setPermissions(casa, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup);
        QDir(casa).mkpath(QStringLiteral("Downloads"));
        QDir(casa).mkpath(QStringLiteral("Documents"));
        const QByteArray nativa = QFile::encodeName(casa);
        setenv("HOME", nativa.constData(), 1);
        setenv("QUEXAL_CASA_PRUEBA", nativa.constData(), 1);
        for (const char *v :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            unsetenv(v);
    }

    // The test's result, failed when the test changed one of the user's real folders.
    int resultado(int r) const {
        for (const Huella &antes : reales_) {
            if (Huella::de(antes.ruta) == antes) continue;
            std::fprintf(stderr, "FAIL!  : la prueba cambió la carpeta real %s\n",
                         qPrintable(antes.ruta));
            if (r == 0) r = 1;
        }
        return r;
    }

private:
    std::vector<Huella> reales_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Every PDF the test makes (receipts, entry tickets, documents, reports: the printing layer
// tells of each, core/util/oyente_pdf.h) is kept once, with the test function that made
// it; when the test ends each is read with pdftotext as a person reads it, and a number or
// word written wrong in it (support/numeros_mal_escritos.h) fails the test. Where pdftotext
// is missing nothing is kept.
class ImpresosLeidos {
public:
    ImpresosLeidos() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return;
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/quexal-impresos-XXXXXX"));
        if (!dir_->isValid()) return;
        yo_ = this;
        qx::fijarOyentePdf(&ImpresosLeidos::oir);
    }
    ~ImpresosLeidos() {
        qx::fijarOyentePdf(nullptr);
        yo_ = nullptr;
    }

    // The test's result, failed when a printout has something written wrong.
    int resultado(int r) {
        qx::fijarOyentePdf(nullptr);
        const QMutexLocker cerrojo(&mutex_);
        QStringList faltas;
        for (const auto &[archivo, funcion] : std::as_const(leidos_))
            for (const QString &linea : texto(archivo))
                for (const QString &f : malEscrito(linea))
                    faltas << QStringLiteral("%1 (%2)").arg(f, funcion);
        faltas.removeDuplicates();
        for (const QString &f : std::as_const(faltas))
            std::fprintf(stderr, "FAIL!  : impreso con texto mal escrito: %s\n", qPrintable(f));
        return faltas.isEmpty() || r != 0 ? r : 1;
    }

private:
    static void oir(const QByteArray &pdf) {
        if (yo_) yo_->guardar(pdf);
    }
    void guardar(const QByteArray &pdf) {
        const QMutexLocker cerrojo(&mutex_);
        const QByteArray huella = QCryptographicHash::hash(pdf, QCryptographicHash::Sha1);
        if (vistos_.contains(huella)) return;
        vistos_.insert(huella);
        const QString archivo =
            dir_->filePath(QString::number(leidos_.size()) + QStringLiteral(".pdf"));
        QFile f(archivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return;
        const char *funcion = QTest::currentTestFunction();
        leidos_.push_back({archivo, funcion ? QString::fromLatin1(funcion) : QString()});
    }
    // The lines of a PDF as pdftotext gives them, ligatures spelt out.
    static QStringList texto(const QString &archivo) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                 archivo, QStringLiteral("-")});
        if (!p.waitForFinished(60000)) return {};
        return QString::fromUtf8(p.readAllStandardOutput())
            .normalized(QString::NormalizationForm_KC)
            .split(QLatin1Char('\n'));
    }

    static inline ImpresosLeidos *yo_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    QMutex mutex_;
    QSet<QByteArray> vistos_;
    std::vector<std::pair<QString, QString>> leidos_;  // file, test function
};

}  // namespace

int lanzarPrueba(int argc, char **argv, const PruebaDelPrograma *pruebas, std::size_t cuantas) {
    // As the program does before its application object: Qt's dialogs in Spain's formats.
    qx::leerLocaleDelSistemaEnEspanol();
    std::vector<char *> args(argv, argv + argc);
    const PruebaDelPrograma *elegida = argc > 1 ? buscarPrueba(argv[1], pruebas, cuantas) : nullptr;
    if (elegida)
        args.erase(args.begin() + 1);
    else
        elegida = buscarPrueba(std::getenv("QUEXAL_PRUEBA"), pruebas, cuantas);
    if (!elegida && cuantas == 1) elegida = &pruebas[0];
    if (!elegida) {
        std::fprintf(stderr, "Uso: %s <prueba> [opciones de QtTest]\nPruebas de este programa:\n",
                     argv[0]);
        for (std::size_t i = 0; i < cuantas; ++i) std::fprintf(stderr, "  %s\n", pruebas[i].nombre);
        return 2;
    }
    setenv("QUEXAL_PRUEBA", elegida->nombre, 1);
    const CasaDePrueba casa;
    ImpresosLeidos impresos;
    const int n = int(args.size());
    args.push_back(nullptr);
    return casa.resultado(impresos.resultado(elegida->principal(n, args.data())));
}

}  // namespace qxtest
