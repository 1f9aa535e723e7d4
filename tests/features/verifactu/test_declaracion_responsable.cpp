// The responsible-declaration page through the real composition: its route, the items
// with the installation's producer settings, the version arriving after the page opens,
// the text copied to the clipboard (before and after the version is known) with its
// notice, and the back control.

#include "app/quexal_app.h"
#include "features/verifactu/declaracion_responsable_screen.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace qx;

namespace {

AjustesArranque ajustesProductor() {
    AjustesArranque a;
    a.productorNombre = QStringLiteral("Fendral Software, S.L.");
    a.productorNif = QStringLiteral("B12345678");
    a.productorDireccion1 = QStringLiteral("Calle Mayor 12, 2º B");
    a.productorDireccion2 = QStringLiteral("28013 Madrid");
    a.declaracionFechaLugar = QStringLiteral("Madrid, 1 de junio de 2026");
    a.productorWeb = QStringLiteral("https://fendral.example");
    a.productorEmail = QStringLiteral("contacto@fendral.example");
    return a;
}

// The declaration as written out by hand, for a version text.
QString esperado(const QString &v) {
    return QStringLiteral("DECLARACIÓN RESPONSABLE DEL SISTEMA INFORMÁTICO DE FACTURACIÓN\n"
                          "Artículo 15 — RD 1007/2023 + Orden HAC/1177/2024\n"
                          "\n"
                          "a) Nombre del sistema informático: Quexal\n"
                          "b) Código identificador del SIF: QZ\n"
                          "c) Versión: ") +
           v +
           QStringLiteral(
               "\n"
               "d) Componentes: aplicación C++ con interfaz Qt 6 (Windows + Android), Supabase "
               "(PostgreSQL),\n"
               "   generador PDF en cliente, módulo VERI*FACTU con hash SHA-256 encadenado.\n"
               "   Funcionalidades: gestión de clientes, productos, stock, facturación completa\n"
               "   con cumplimiento VERI*FACTU.\n"
               "e) Funciona exclusivamente como VERI*FACTU: SÍ\n"
               "f) Permite uso por varios obligados tributarios: SÍ\n"
               "g) Tipos de firma: N/A (solo opera como VERI*FACTU)\n"
               "h) Productor: Fendral Software, S.L.\n"
               "i) NIF del productor: B12345678\n"
               "j) Dirección: Calle Mayor 12, 2º B, 28013 Madrid\n"
               "k) DECLARO que el sistema Quexal v") +
           v +
           QStringLiteral(" cumple con el art. 29.2.j) Ley 58/2003,\n"
                          "   el RD 1007/2023 y la Orden HAC/1177/2024.\n"
                          "l) Fecha y lugar: Madrid, 1 de junio de 2026\n");
}

QStringList textos(QWidget *w) {
    QStringList t;
    for (auto *l : w->findChildren<QLabel *>()) t << l->text();
    return t;
}

}  // namespace

class TestDeclaracionResponsable : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> entorno_;
    SqliteBackend *backend_ = nullptr;
    QuexalApp *app_ = nullptr;

private Q_SLOTS:
    void init() {
        QCoreApplication::setApplicationVersion(QStringLiteral("3.0.1"));
        qxtest::EntornoPantalla::Opciones o;
        o.ajustes = ajustesProductor();
        entorno_ = std::make_unique<qxtest::EntornoPantalla>(std::move(o));
        backend_ = entorno_->backend.get();
        app_ = entorno_->app.get();
        entorno_->entrarAdministrador();
        app_->sesion().opcionesDesbloqueadas = true;  // as the home screen's options gate does
        app_->ventana().resize(1000, 700);
        app_->ventana().show();
    }
    void cleanup() { entorno_.reset(); }

    // The plain text, with and without a known version (the dots are never copied).
    void textoCompleto_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("con versión") << "3.0.1";
        QTest::newRow("versión aún desconocida") << "";
    }
    void textoCompleto() {
        QFETCH(QString, version);
        QCOMPARE(DeclaracionResponsableScreen::textoCompleto(ajustesProductor(), version),
                 esperado(version));
    }

    // At its route, the page shows the producer's settings and the values the XML sends;
    // the version shows as dots until it arrives, then in items c) and k).
    void pagina() {
        app_->router().go(QString(qx::rutas::kOpcionesDeclaracionResponsable));
        auto *p = qobject_cast<DeclaracionResponsableScreen *>(app_->router().paginaActual());
        QVERIFY(p);
        const QStringList antes = textos(p);
        QVERIFY(antes.contains(QStringLiteral("···")));
        QVERIFY(antes.filter(QStringLiteral("en su versión ···, cumple")).size() == 1);

        QTRY_COMPARE(p->version(), QStringLiteral("3.0.1"));
        const QStringList t = textos(p);
        QVERIFY(!t.contains(QStringLiteral("···")));
        for (const char *s : {"Declaración Responsable",
                              "VERI*FACTU",
                              "Artículo 15 RD 1007/2023",
                              "DECLARACIÓN RESPONSABLE DEL SISTEMA INFORMÁTICO DE FACTURACIÓN",
                              "a)",
                              "Nombre del sistema informático",
                              "Quexal",
                              "Código identificador del SIF",
                              "QZ",
                              "Identificador completo de la versión",
                              "3.0.1",
                              "Sistema producido para funcionar EXCLUSIVAMENTE como VERI*FACTU",
                              "SÍ",
                              "Fendral Software, S.L.",
                              "B12345678",
                              "Calle Mayor 12, 2º B\n28013 Madrid",
                              "Madrid, 1 de junio de 2026",
                              "ANEXO — Contacto",
                              "Web",
                              "https://fendral.example",
                              "Email de contacto",
                              "contacto@fendral.example"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        QVERIFY(t.filter(QStringLiteral("DECLARO que el sistema informático Quexal, en su "
                                        "versión 3.0.1, cumple con lo dispuesto en:"))
                    .size() == 1);
        QVERIFY(t.filter(QStringLiteral("Base legal: Real Decreto 1007/2023")).size() == 1);
        QCOMPARE(p->botonCopiar()->toolTip(), QStringLiteral("Copiar texto"));
    }

    // Copying puts the declaration of the version shown on the clipboard and says so for
    // 4 s; before the version is known the copied text has no version at all.
    void copiar_data() {
        QTest::addColumn<bool>("esperarVersion");
        QTest::addColumn<QString>("version");
        QTest::newRow("con versión") << true << "3.0.1";
        QTest::newRow("antes de la versión") << false << "";
    }
    void copiar() {
        QFETCH(bool, esperarVersion);
        QFETCH(QString, version);
        QGuiApplication::clipboard()->clear();
        app_->router().go(QString(qx::rutas::kOpcionesDeclaracionResponsable));
        auto *p = qobject_cast<DeclaracionResponsableScreen *>(app_->router().paginaActual());
        QVERIFY(p);
        if (esperarVersion) QTRY_COMPARE(p->version(), version);
        p->botonCopiar()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), esperado(version));
        QWidget *barra = app_->ventana().findChild<QWidget *>(QLatin1String(snack::nombreBarra));
        QVERIFY(barra);
        QCOMPARE(textos(barra), QStringList{QStringLiteral("Texto copiado al portapapeles")});
        auto *timer = barra->findChild<QTimer *>(QLatin1String(snack::nombreTemporizador));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 4000);
    }

    // Back returns to the page below; with nothing below, to the modules page.
    void volver() {
        app_->router().go(QString(qx::rutas::kInicio));
        app_->sesion().opcionesDesbloqueadas = true;
        app_->router().push(QString(qx::rutas::kOpcionesDeclaracionResponsable));
        auto *p = qobject_cast<DeclaracionResponsableScreen *>(app_->router().paginaActual());
        QVERIFY(p);
        p->botonVolver()->click();
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kInicio));

        // A page with an empty history behind it (built on its own over a page that is
        // not a starting place).
        app_->router().go(QString(qx::rutas::kConsultar));
        QVERIFY(app_->router().pop() == false);
        auto *suelta = new DeclaracionResponsableScreen(app_->contexto());
        std::unique_ptr<QWidget> guarda(suelta);
        QVERIFY(!app_->router().canPop());
        app_->sesion().opcionesDesbloqueadas = true;
        suelta->botonVolver()->click();
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kOpcionesModulos));
    }
};

QTEST_MAIN(TestDeclaracionResponsable)
#include "sesion/router/rutas.h"
#include "test_declaracion_responsable.moc"
