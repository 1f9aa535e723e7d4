// The gallery of the shared components: every component drawn in the light and the
// dark look, saved as PNG files under the build folder's galeria/ for looking at.

#include "core/platform/fuentes.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/menu_screen.h"
#include "shared/widgets/monigote_widget.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/teclados.h"
#include "support/contraste.h"
#include "support/formas_de_dinero.h"
#include "support/galeria.h"
#include "support/soporte.h"
#include "support/textos_que_caben.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLine>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qx;

namespace {

// The values are 0xAARRGGBB, and the leading FF makes the colour opaque.
const QColor kVioleta = QColor::fromRgba(0xFF7864C8);
const QColor kAcento = QColor::fromRgba(0xFFE8533A);
const QColor kVerde = QColor::fromRgba(0xFF1A916E);
const QColor kAmbar = QColor::fromRgba(0xFFB07D04);

// Ends every file name of galeria(), so that the two looks don't overwrite each other:
// "componentes_pin" becomes componentes_pin_oscuro or componentes_pin_claro.
QString sufijo(bool oscuro) {
    return oscuro ? QStringLiteral("_oscuro") : QStringLiteral("_claro");
}

// Shows the widget itself, so a page may arrive hidden or already on screen. QVERIFY returns only
// from this helper: after a failure here the calling test is marked as failed but goes on with its
// next line.
void guardarGaleriaComponentes(QWidget &w, const QString &nombre) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(200);  // let the fades and the shake settle
    const QImage img = qxtest::fotoLegible(&w);
    QVERIFY(!img.isNull());
    QVERIFY2(qxtest::guardarEnGaleria(img, nombre), qPrintable(nombre));
}

// A dialog window drawn over the window background, as it shows over the program.
void guardarDialogo(QDialog *d, const QString &nombre) {
    // Waits for the dialog, since it may be opened from the event loop. A failure returns only
    // from this helper, as in guardarGaleriaComponentes().
    QTRY_VERIFY(d->isVisible());
    QTest::qWait(200);
    const QImage hoja = qxtest::fotoLegible(d);
    const QImage img = qxtest::sobreFondo(hoja, QXTheme::de(d).colores().fondo);
    QVERIFY2(qxtest::guardarEnGaleria(img, nombre), qPrintable(nombre));
}

// The font comes from the parent's theme, and the parent owns the label.
QLabel *etiqueta(const QString &texto, QWidget *parent) {
    auto *l = new QLabel(texto, parent);
    l->setFont(QXTheme::de(parent).fuente(EstiloTexto::LabelSmall));
    return l;
}

// What the bar check's fixture plants beside the shared bar.
enum class Plantado { nada, margenes, barraPropia, flechaSuelta };

}  // namespace

// Two kinds of test live here. The "revision" ones plant a known fault on a small page and require
// the gallery's own checks to name it, beside correct samples that must pass, so that a check
// which goes blind is noticed. The others draw the real components: esquinasSobreLaPagina()
// measures pixels around the dialogs' corners, and galeria() saves the pictures of each component.
class TestGaleriaComponentes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The fonts live in a resource object inside the test support archive; naming
        // its initialiser makes the linker keep it.
        Q_INIT_RESOURCE(quexal_fonts);
        // Comes after the resource is initialised, because the fonts are read from it.
        registrarFuentes();
    }

    // The check every gallery picture goes through: what it finds on a small page shown
    // at 1366 × 768, laid out again at the other window sizes.
    void revisionTextos_data() {
        // An empty "falta" means that no fault may be found; otherwise it is a piece of the text
        // of the one fault expected.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("ayuda");
        QTest::addColumn<bool>("aProposito");
        QTest::addColumn<QString>("falta");
        // 27 characters six times over, 162 in all: one line that has room in a 1366 px window and
        // not in the smallest one.
        const QString largo = QStringLiteral("Importe pendiente de cobro ").repeated(6);
        // The size in the expected text is the 900×600 window less a frame of 16 px in width and
        // 39 in height: 900 − 16 = 884 and 600 − 39 = 561.
        QTest::newRow("cabe a 1366, no a 900")
            << largo << QString() << false << QStringLiteral("a 884×561: QLabel «Importe");
        QTest::newRow("cabe en todas")
            << QStringLiteral("Importe pendiente") << QString() << false << QString();
        QTest::newRow("cuenta en plural con uno")
            << QStringLiteral("1 líneas") << QString() << false
            << QStringLiteral("número mal concordado en «1 líneas»");
        // The singular with 1 and the plural with 2 both pass, so the check has to look at the
        // number and not just at the word.
        QTest::newRow("cuenta bien escrita")
            << QStringLiteral("1 línea · 2 líneas · 1 mes") << QString() << false << QString();
        QTest::newRow("nombre de campo")
            << QStringLiteral("Falta nombreComercial") << QString() << false
            << QStringLiteral("nombre interno «nombreComercial»");
        QTest::newRow("identificador")
            << QStringLiteral("Venta 1f0e4c1a-9b7d-4c55-8e3a-2b6d9c0f7a41") << QString() << false
            << QStringLiteral("nombre interno «1f0e4c1a-9b7d-4c55-8e3a-2b6d9c0f7a41»");
        // Holds words shaped like the internal names above, "barCentral" and "reparacionId", but
        // inside a mail address and a web address, where they must not be reported.
        QTest::newRow("correo y dirección")
            << QStringLiteral("pedidos@barCentral.es · quexal.example/seguimiento?reparacionId=7")
            << QString() << false << QString();
        // The tooltip holds the whole word, which is how a shortened text is recognised and how
        // the fault can name what it was cut from.
        QTest::newRow("recortado") << QStringLiteral("Bocadil…") << QStringLiteral("Bocadillos")
                                   << false << QStringLiteral("recortado de «Bocadillos»");
        QTest::newRow("recortado a propósito")
            << QStringLiteral("Bocadil…") << QStringLiteral("Bocadillos") << true << QString();
    }
    void revisionTextos() {
        QFETCH(QString, texto);
        QFETCH(QString, ayuda);
        QFETCH(bool, aProposito);
        QFETCH(QString, falta);
        QXTheme::light().aplicar();
        QWidget pagina;
        auto *col = new QVBoxLayout(&pagina);
        auto *l = new QLabel(texto, &pagina);
        // With the Ignored policy the layout may make the label narrower than its text. Otherwise
        // the label's minimum width would hold the page open and the long text would never be cut.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setToolTip(ayuda);
        // Declares the shortening as intended. This property is the only difference between the
        // last two rows, of which one fails and the other passes.
        if (aProposito) l->setProperty("textoCompleto", ayuda);
        col->addWidget(l);
        col->addStretch();
        pagina.resize(1366, 768);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina));
        QStringList faltas = qxtest::textosQueNoCaben(&pagina);
        // Receives the faults already found, so that a text which fails at the shown size isn't
        // reported again at the others.
        faltas += qxtest::textosQueNoCabenATamanos(&pagina, faltas);
        // The check resizes the page while it works and must leave it at the size it had.
        QCOMPARE(pagina.size(), QSize(1366, 768));
        if (falta.isEmpty()) {
            QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(QLatin1Char('\n'))));
        } else {
            // Exactly one: a second entry would mean the same fault named twice, or a false alarm
            // on this page.
            QCOMPARE(faltas.size(), 1);
            QVERIFY2(faltas.first().contains(falta), qPrintable(faltas.first()));
        }
    }

    // What the gallery must catch in a window laid out at its three sizes (the smallest
    // with the frame taken off): a page's foot laid out past the window's bottom, a chosen
    // chip whose bold text is wider than its room, a button whose padding leaves its text
    // no room, a faint second line under a bold one, a sign none of the program's fonts
    // has. Each fault is named once, at the size where it shows.
    void revisionCortes_data() {
        // "caso" selects the widget built in the switch of revisionCortes(), so rows and cases
        // must be kept in step; 4 is handled by the default branch.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("falta");
        QTest::newRow("pie tras el borde a 900×600 con marco")
            << 0 << QStringLiteral("a 884×561: QWidget: la página necesita");
        QTest::newRow("chip elegido en negrita")
            << 1 << QStringLiteral("QPushButton «Preproducción AEAT»: necesita");
        QTest::newRow("botón sin sitio dentro de su relleno")
            << 2 << QStringLiteral("QPushButton «Foto»: necesita");
        QTest::newRow("segunda línea tenue") << 3 << QStringLiteral("texto #a3a3ab");
        QTest::newRow("signo sin fuente")
            << 4 << QStringLiteral("«＋» U+FF0B en ninguna fuente del programa");
    }
    void revisionCortes() {
        QFETCH(int, caso);
        QFETCH(QString, falta);
        QXTheme::light().aplicar();
        QMainWindow ventana;
        auto *pagina = new QWidget(&ventana);
        ventana.setCentralWidget(pagina);
        auto *col = new QVBoxLayout(pagina);
        switch (caso) {
        case 0: {
            auto *cuerpo = new QFrame(pagina);
            // In a height of 561 a body of 560 leaves 1 px for the label, the spacing and the
            // margins, so the foot can't fit. At 768 there is room for all of it.
            cuerpo->setMinimumHeight(560);
            col->addWidget(cuerpo);
            col->addWidget(new QLabel(QStringLiteral("Total sin IVA"), pagina));
            break;
        }
        case 1: {
            auto *chip = new QPushButton(QStringLiteral("Preproducción AEAT"), pagina);
            chip->setCheckable(true);
            chip->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 14px; font-weight: "
                                               "400; } QPushButton:checked { font-weight: 700; }"));
            // The order matters: the width is frozen while the chip is unchecked and its text has
            // weight 400. Checking it afterwards turns the text to 700, wider than the room just
            // fixed.
            chip->setFixedWidth(chip->sizeHint().width());
            chip->setChecked(true);
            col->addWidget(chip, 0, Qt::AlignLeft);
            break;
        }
        case 2: {
            auto *foto = new QPushButton(QStringLiteral("Foto"), pagina);
            foto->setIcon(icono(Icono::FotoMas, Qt::gray, 28));
            foto->setIconSize(QSize(28, 28));
            foto->setStyleSheet(QStringLiteral("QPushButton { padding: 12px 20px; }"));
            // Of the 90 px, the padding takes 20 on each side and the icon 28, which leaves 22 for
            // the word and its gap from the icon.
            foto->setFixedSize(90, 90);
            col->addWidget(foto, 0, Qt::AlignLeft);
            break;
        }
        case 3:
            // The two lines share one label and only the second is faint, so a check that took one
            // colour for the whole label could miss it. The fault names the colour in lower case.
            col->addWidget(new QLabel(QStringLiteral("<b>Opciones</b><br><span style='color:"
                                                     "#A3A3AB'>Configuración</span>"),
                                      pagina),
                           0, Qt::AlignLeft);
            break;
        default:
            // The sign is the full-width plus, U+FF0B, not the "+" of the keyboard.
            col->addWidget(new QLabel(QStringLiteral("＋ Nuevo"), pagina), 0, Qt::AlignLeft);
            break;
        }
        col->addStretch();
        ventana.resize(1366, 768);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        // The list is built in a fixed order: texts at the shown size, then contrast, then the
        // other sizes. The assertion below looks at the first entry, so a fault planted for a
        // later stage also proves that the earlier ones found nothing.
        QStringList faltas = qxtest::textosQueNoCaben(&ventana);
        // Contrast is measured on the drawn pixels, hence the picture of the window; the prefix
        // tells these lines apart from the ones about room.
        for (const qxtest::FaltaContraste &f :
             qxtest::faltasDeContraste(&ventana, ventana.grab().toImage()))
            faltas << QStringLiteral("poco contraste: ") + f.linea;
        faltas += qxtest::textosQueNoCabenATamanos(&ventana, faltas);
        // Has to come before first(), which must not be called on an empty list.
        QVERIFY2(!faltas.isEmpty(), "nada encontrado");
        QVERIFY2(faltas.first().contains(falta), qPrintable(faltas.join(QLatin1Char('\n'))));
    }

    // A button squeezed below the theme's padding cuts its text at the bottom although the
    // widget is taller than the font: a push or tool button kept lower than its size hint
    // fails, one at its natural height passes.
    void revisionAltoBotones_data() {
        // "alto" is the height forced on the button, and 0 leaves it at its natural one.
        QTest::addColumn<bool>("herramienta");
        QTest::addColumn<int>("alto");
        QTest::addColumn<bool>("falla");
        QTest::newRow("botón a su altura") << false << 0 << false;
        QTest::newRow("botón aplastado") << false << 32 << true;
        QTest::newRow("botón de herramienta a su altura") << true << 0 << false;
        QTest::newRow("botón de herramienta aplastado") << true << 30 << true;
    }
    void revisionAltoBotones() {
        QFETCH(bool, herramienta);
        QFETCH(int, alto);
        QFETCH(bool, falla);
        QXTheme::light().aplicar();
        QWidget pagina;
        auto *col = new QVBoxLayout(&pagina);
        QAbstractButton *b = nullptr;
        if (herramienta) {
            auto *t = new QToolButton(&pagina);
            t->setToolButtonStyle(Qt::ToolButtonTextOnly);
            // The padding takes 12 px above and 12 below, so at the forced height of 30 only 6 px
            // are left for the text.
            t->setStyleSheet(QStringLiteral("QToolButton { padding: 12px 14px; }"));
            b = t;
        } else {
            b = crearBoton(QStringLiteral("Reponer"), TipoBoton::principal, &pagina);
        }
        // The tool button was made without a text; the push button just gets the same one again.
        b->setText(QStringLiteral("Reponer"));
        if (alto > 0) b->setFixedHeight(alto);
        col->addWidget(b, 0, Qt::AlignLeft);
        col->addStretch();
        pagina.resize(1366, 768);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina));
        // Guards the sample itself: the squeezed button must still be taller than its font, or a
        // check that compares only those two heights would catch it as well and the row would
        // prove nothing.
        QVERIFY(b->height() > b->fontMetrics().height());  // taller than its font all the same
        const QStringList faltas = qxtest::textosQueNoCaben(&pagina);
        // Passes when faults and expectation agree: a list with entries for a squeezed button, an
        // empty one for a button at its natural height.
        QVERIFY2(faltas.isEmpty() != falla, qPrintable(faltas.join(QLatin1Char('\n'))));
        if (falla)
            QVERIFY2(faltas.first().contains(QStringLiteral("«Reponer»")),
                     qPrintable(faltas.first()));
    }

    // The bar check every gallery picture goes through: the shared bar passes; a bar of
    // another height, a flat back arrow and a home text button of its own height fail; so
    // do a bar inside the page's margins, a row of the page's own over the divider in the
    // bar's place, and a step-back arrow of its own in the page's body.
    void revisionBarras_data() {
        // An "alto" of 0 keeps the bar's own height. The two flags add a button to the bar, while
        // "plantado" changes what stands around it.
        QTest::addColumn<int>("alto");
        QTest::addColumn<bool>("flechaPlana");
        QTest::addColumn<bool>("inicioPropio");
        QTest::addColumn<int>("plantado");
        QTest::addColumn<QString>("falta");
        // Plantado is an enum class and doesn't turn into an int by itself, so the rows convert it
        // and the test converts it back.
        const int nada = int(Plantado::nada);
        QTest::newRow("la barra de todas") << 0 << false << false << nada << QString();
        QTest::newRow("más alta") << 64 << false << false << nada
                                  << QStringLiteral("barra de 64 px de alto (no 56)");
        QTest::newRow("flecha plana")
            << 0 << true << false << nada
            << QStringLiteral("volver o inicio que no es el cuadrado de la barra (QToolButton)");
        QTest::newRow("inicio de texto de otro alto")
            << 0 << false << true << nada << QStringLiteral("botón de texto de barra de");
        // Margins of 10 px push the bar to x = 10 and narrow it to 900 − 2 × 10 = 880, the figures
        // in the expected text.
        QTest::newRow("dentro de los márgenes de la página")
            << 0 << false << false << int(Plantado::margenes)
            << QStringLiteral("barra de x 10 y 880 px de ancho en una ventana de 900");
        // The fault gives the widget's place as a path of object names, so "pagina" and "propia"
        // must match the names set in the test.
        QTest::newRow("fila propia sobre el divisor")
            << 0 << false << false << int(Plantado::barraPropia)
            << QStringLiteral(
                   "barra propia (QWidget) en lugar de la barra superior: pagina/propia");
        QTest::newRow("flecha de un paso atrás")
            << 0 << false << false << int(Plantado::flechaSuelta)
            << QStringLiteral("volver o inicio que no es el cuadrado de la barra (QPushButton)");
    }
    void revisionBarras() {
        QFETCH(int, alto);
        QFETCH(bool, flechaPlana);
        QFETCH(bool, inicioPropio);
        QFETCH(int, plantado);
        QFETCH(QString, falta);
        QXTheme::light().aplicar();
        QWidget pagina;
        pagina.setObjectName(QStringLiteral("pagina"));
        auto *col = new QVBoxLayout(&pagina);
        col->setSpacing(0);
        const Plantado p = Plantado(plantado);
        // The zero margins of the other cases let the bar span the whole window, as it must in
        // order to pass.
        col->setContentsMargins(p == Plantado::margenes ? QMargins(10, 10, 10, 10) : QMargins());
        // The page's own row and the divider go into the column before the shared bar, so the row
        // takes the top place. It is told by position, since the shared bar itself is correct.
        if (p == Plantado::barraPropia) {
            auto *propia = new QWidget(&pagina);
            propia->setObjectName(QStringLiteral("propia"));
            propia->setFixedHeight(62);
            auto *fila = new QHBoxLayout(propia);
            fila->addWidget(new QLabel(QStringLiteral("Bar Ana"), propia));
            col->addWidget(propia);
            col->addWidget(qx::BarraSuperior::divisor(&pagina));
        }
        auto *barra = new qx::BarraSuperior(&pagina);
        barra->setObjectName(QStringLiteral("barra"));
        if (alto) barra->setFixedHeight(alto);
        // The callbacks stay empty, as nothing is pressed here and only the shape of the bar is
        // looked at.
        barra->volver({}, QStringLiteral("botonAtras"));
        barra->boton(Icono::Casa, QStringLiteral("Inicio"), QStringLiteral("botonInicio"), {});
        barra->titulo(QStringLiteral("Clientes"), QStringLiteral("tituloPagina"));
        barra->botonTexto(QStringLiteral("Cancelar"), QStringLiteral("cancelar"), {});
        // An ordinary QToolButton whose tooltip says that it goes back, but which the bar didn't
        // make, so it lacks the square shape of the bar's own buttons.
        if (flechaPlana) {
            auto *flecha = new QToolButton(barra);
            flecha->setObjectName(QStringLiteral("flecha"));
            flecha->setToolTip(QStringLiteral("Volver"));
            barra->fila()->addWidget(flecha);
        }
        if (inicioPropio) {
            auto *casa = new QPushButton(QStringLiteral("⌂ Inicio"), barra);
            casa->setObjectName(QStringLiteral("casa"));
            // 30 px, unlike the "Cancelar" that the bar makes itself and that has to pass in every
            // row.
            casa->setFixedHeight(30);
            barra->fila()->addWidget(casa);
        }
        // Called once the extra buttons are in the bar's row; what is added to the column after it
        // lands in the page's body.
        barra->colocar(col);
        // Placed below the bar and without text or tooltip. It carries just an icon, an object
        // name and an accessible name, so the check must also look for back arrows outside the
        // bar.
        if (p == Plantado::flechaSuelta) {
            auto *atras = new QPushButton(&pagina);
            atras->setObjectName(QStringLiteral("atrasPaso"));
            atras->setAccessibleName(QStringLiteral("Atrás"));
            atras->setIcon(qx::icono(Icono::Atras, Qt::black, 22));
            col->addWidget(atras, 0, Qt::AlignLeft);
        }
        col->addStretch();
        pagina.resize(900, 600);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina));
        const QStringList faltas = qxtest::barrasDeOtraForma(&pagina);
        if (falta.isEmpty()) {
            QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(QLatin1Char('\n'))));
        } else {
            // The rest of the page is correct, so the planted piece must give one fault and no
            // more.
            QCOMPARE(faltas.size(), 1);
            QVERIFY2(faltas.first().contains(falta), qPrintable(faltas.first()));
        }
    }

    // The check of the form of numbers, on a small page with a planted amount: a point
    // form beside the Spanish one is two forms; a page all in the point form is no
    // Spanish page, nor one that shows no amount; versions, dates and thousands alone
    // are no point form.
    void revisionFormas_data() {
        QTest::addColumn<QStringList>("textos");  // labels; "boton:", "campo:" plant others
        QTest::addColumn<bool>("dosFormas");
        QTest::addColumn<QString>("falta");  // what faltaFormaEspanola names, or empty
        // Every text with points here is harmless: a version, a date and "1.234 uds.", where the
        // point separates thousands. They stand beside amounts with a comma and still must not
        // count as a second form.
        QTest::newRow("todo en español")
            << QStringList{"TOTAL 1.234,56 €", "Cant. 20,86 m²", "campo:28,9256",
                           "v2.1.0",           "03.02.2026",     "1.234 uds."}
            << false << QString();
        QTest::newRow("botón con punto") << QStringList{"TOTAL 26,50 €", "boton:Cobrar 26.50 €"}
                                         << true << QStringLiteral("«26.50» en QPushButton");
        QTest::newRow("campo con punto") << QStringList{"s/IVA 1255,42", "campo:1519.06"} << true
                                         << QStringLiteral("«1519.06» en QLineEdit");
        // Three decimals look like a group of thousands, but a number grouped in thousands doesn't
        // begin with 0. So "0.347" is a point form while the "1.234" of the other rows is not.
        QTest::newRow("cantidad de tres decimales")
            << QStringList{"26,50 €", "0.347"} << true << QStringLiteral("«0.347» en QLabel");
        // The two checks part ways here: the page keeps to one form, so dosFormasDeNumero() finds
        // nothing, yet that form is not the Spanish one and faltaFormaEspanola() names it.
        QTest::newRow("todo con punto") << QStringList{"TOTAL 0.00 €", "boton:Cobrar 0.00 €"}
                                        << false << QStringLiteral("«0.00» en QLabel");
        // "1.234" alone is no proof of the Spanish form, so a page without a decimal comma is
        // reported as showing none.
        QTest::newRow("sin importes")
            << QStringList{"Cliente", "1.234"} << false << QStringLiteral("ningún número con coma");
    }
    void revisionFormas() {
        QFETCH(QStringList, textos);
        QFETCH(bool, dosFormas);
        QFETCH(QString, falta);
        QWidget pagina;
        // A sample written with a point on purpose, as the sales screens are.
        pagina.setProperty("qxNumerosConPunto", true);
        auto *col = new QVBoxLayout(&pagina);
        for (const QString &t : textos) {
            // Both prefixes are six characters long, which is why mid(6) strips either of them; a
            // prefix of another length would need its own number.
            if (t.startsWith(QStringLiteral("boton:")))
                col->addWidget(new QPushButton(t.mid(6), &pagina));
            else if (t.startsWith(QStringLiteral("campo:")))
                col->addWidget(new QLineEdit(t.mid(6), &pagina));
            else
                col->addWidget(new QLabel(t, &pagina));
        }
        pagina.resize(400, 400);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina));
        // An empty list is expected exactly when the row says that there are not two forms.
        QCOMPARE(qxtest::dosFormasDeNumero(&pagina).isEmpty(), !dosFormas);
        const QString f = qxtest::faltaFormaEspanola(&pagina);
        if (falta.isEmpty())
            QCOMPARE(f, QString());
        else
            QVERIFY2(f.contains(falta), qPrintable(f));
    }

    // What the checks of every window, question, notice and printout take as written
    // wrong: the texts a person was shown, and their fellows written as they should be.
    void revisionEscritura_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("conPunto");  // on a sales screen
        QTest::addColumn<QString>("falta");  // what the fault names, or empty
        // The texts hold accents and signs such as € and −, so they are read as UTF-8. An empty
        // last argument means that the text must pass.
        const auto fila = [](const char *n, const char *t, bool p, const char *f) {
            QTest::newRow(n) << QString::fromUtf8(t) << p << QString::fromUtf8(f);
        };
        // The minus sign stays out of the number that the fault quotes: −10.10 is reported as
        // «10.10».
        fila("rectificativo", "Se generará un ticket rectificativo de −10.10 € con el concepto",
             false, "número con punto «10.10»");
        fila("factura de ticket", "• una factura de 3.90 € a nombre de Talleres Ruiz", false,
             "número con punto «3.90»");
        fila("stock", "3.5 kg", false, "número con punto «3.5»");
        fila("stock actual", "Stock actual:  3.50 kg", false, "número con punto «3.50»");
        fila("entrada de taller", "Presupuesto: 85.00 EUR (IVA incl.)", false,
             "número con punto «85.00»");
        // Only the price is at fault. 20,858 has three decimals but doesn't end in 0, and 391,09
        // has two, so a single entry may come out of this line.
        fila("precio con ceros", "Solado 20,858 m2 P. Unit. 18,7500 391,09 €", false,
             "ceros de más «18,7500»");
        // One closing zero after three decimals is enough: 0,250 fails, while the 0,125 of a later
        // row passes. With two decimals a closing zero is right, as in 10,00.
        fila("cantidad con ceros", "Arena 0,250 kg", false, "ceros de más «0,250»");
        fila("pie de informe", "Quexal - Informe generado automaticamente", false,
             "sin tilde «automaticamente»");
        fila("página", "Pagina 1 de 1", false, "sin tilde «Pagina»");
        fila("en español", "TOTAL 1.234,56 €  0,125 kg  28,9256  18,75 €", false, "");
        fila("versión, fecha y miles", "v2.1.0 · 18.12.2026 · 1.234 uds.", false, "");
        // The "1.10" that opens the line is the number of an item, not an amount, and must pass
        // although it has the shape of the 3.50 reported above.
        fila("partida de un presupuesto", "1.10 Alicatado 10 m2 10,00 € 100,00 €", false, "");
        fila("pantalla de venta", "Cobrar 12.50 €", true, "");
        // A sales screen is excused for the decimal point alone; zeros in excess are still a fault
        // there.
        fila("pantalla de venta con ceros", "Cobrar 12,5000 €", true, "ceros de más");
        fila("de el", "¿Guardar los cambios de el documento antes de salir?", false,
             "sin contraer «de el»");
        fila("a el", "Se enviará a el cliente", false, "sin contraer «a el»");
        // "al" and "del" are already contracted, and the capital in "El Prat" marks a name, which
        // isn't contracted.
        fila("contraído y nombre propio", "Cambios del equipo · al cliente · Bar de El Prat", false,
             "");
        fila("bien escrito", "Quexal - Informe generado automáticamente  Página 1 de 2", false, "");
    }
    void revisionEscritura() {
        QFETCH(QString, texto);
        QFETCH(bool, conPunto);
        QFETCH(QString, falta);
        // Works on the bare text, without any widget, so each row is one string and the flag
        // saying whether the decimal point is allowed.
        const QStringList f = qxtest::malEscrito(texto, conPunto);
        if (falta.isEmpty())
            QVERIFY2(f.isEmpty(), qPrintable(f.join(u'\n')));
        else
            QVERIFY2(f.size() == 1 && f.first().contains(falta), qPrintable(f.join(u'\n')));
    }

    // Rows that add up to their total as shown, or not: the invoice whose lines with VAT,
    // each rounded alone, made a cent more than its TOTAL; rows of another sheet and hidden
    // rows are not its own.
    void revisionSumas_data() {
        // "cuadra" says whether the rows are expected to match the total.
        QTest::addColumn<QStringList>("filas");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("cuadra");
        // 149,90 + 10,00 = 159,90 against 159,89. The sign follows a non-breaking space here and a
        // plain one in the next row, so both must be read as amounts.
        QTest::newRow("un céntimo de más")
            << QStringList{"149,90\u00A0€", "10,00\u00A0€"} << "159,89\u00A0€" << false;
        QTest::newRow("cuadra") << QStringList{"149,89 €", "10,00 €"} << "159,89 €" << true;
        // A single row is compared with its total as well, and one cent of difference is enough to
        // fail.
        QTest::newRow("una línea") << QStringList{"473,02 €"} << "473,03 €" << false;
        // 1.234,50 − 34,50 = 1.200,00: the point is read as thousands and the sign as a
        // subtraction.
        QTest::newRow("miles y negativos")
            << QStringList{"1.234,50 €", "-34,50 €"} << "1.200,00 €" << true;
        QTest::newRow("venta con punto") << QStringList{"3.30 €", "1.10 €"} << "4.40 €" << true;
        // Counting the hidden 5,00 would give 15,00 and the row would fail.
        QTest::newRow("oculta no cuenta")
            << QStringList{"10,00 €", "oculta:5,00 €"} << "10,00 €" << true;
        // A total with no rows of its own shown: its rows were left unmarked.
        QTest::newRow("sin filas") << QStringList{} << "12,50 €" << false;
        // No rows add up to zero, so a total of zero is right without them, unlike the 12,50
        // above.
        QTest::newRow("ticket vacío") << QStringList{} << "0,00 €" << true;
    }
    void revisionSumas() {
        QFETCH(QStringList, filas);
        QFETCH(QString, total);
        QFETCH(bool, cuadra);
        QWidget ventana;
        ventana.setProperty("qxNumerosConPunto", true);  // the sales screens' form too
        auto *col = new QVBoxLayout(&ventana);
        for (const QString &f : filas) {
            // The prefix marks a label to hide; it is seven characters long, hence mid(7).
            const bool oculta = f.startsWith(QStringLiteral("oculta:"));
            auto *l = new QLabel(oculta ? f.mid(7) : f, &ventana);
            l->setProperty("qxSuma", QStringLiteral("fila"));
            // A label hidden explicitly stays hidden when its window is shown later.
            l->setVisible(!oculta);
            col->addWidget(l);
        }
        auto *t = new QLabel(total, &ventana);
        t->setProperty("qxSuma", QStringLiteral("total"));
        col->addWidget(t);
        // Another sheet's rows are not this total's.
        QDialog otra(&ventana);
        // Shown, and marked as a row like the others, but inside a dialog. That dialog is a child
        // of the window, so a search through all descendants would reach this label, and its 99,99
        // would break every sum expected to match.
        auto *ajena = new QLabel(QStringLiteral("99,99 €"), &otra);
        ajena->setProperty("qxSuma", QStringLiteral("fila"));
        ventana.show();
        otra.show();
        const QStringList f = qxtest::sumasQueNoCuadran(&ventana);
        QVERIFY2(f.isEmpty() == cuadra, qPrintable(f.join(u'\n')));
    }

    // Two sums on one sheet: the items' net amounts over the net subtotal, and subtotal
    // plus VAT over the TOTAL; one label takes part in both.
    void revisionSumasDosSumas_data() {
        // "falta" is a piece of the fault expected, here the amount of the total that doesn't
        // match; empty means that both sums are right.
        QTest::addColumn<QStringList>("partidas");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("cuota");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("falta");
        // Both sums hold: 100,00 + 33,33 = 133,33 and 133,33 + 28,00 = 161,33.
        QTest::newRow("cuadran") << QStringList{"100,00 €", "33,33 €"} << "133,33 €"
                                 << "28,00 €"
                                 << "161,33 €" << QString();
        // Gross lines over a net subtotal: the mix is a fault.
        QTest::newRow("partidas con IVA") << QStringList{"121,00 €", "40,33 €"} << "133,33 €"
                                          << "28,00 €"
                                          << "161,33 €"
                                          << "133,33";
        // The first sum holds with its single item of 100,00. The second doesn't, as 100,00 +
        // 21,00 = 121,00 and not 110,00, so just one fault is expected.
        QTest::newRow("total de otro IVA") << QStringList{"100,00 €"} << "100,00 €"
                                           << "21,00 €"
                                           << "110,00 €"
                                           << "110,00";
    }
    void revisionSumasDosSumas() {
        QFETCH(QStringList, partidas);
        QFETCH(QString, base);
        QFETCH(QString, cuota);
        QFETCH(QString, total);
        QFETCH(QString, falta);
        QWidget ventana;
        auto *col = new QVBoxLayout(&ventana);
        // Hides the function of the same name above: this one adds the label to the column and
        // gives it its mark.
        const auto etiqueta = [&](const QString &texto, const char *marca) {
            auto *l = new QLabel(texto, &ventana);
            l->setProperty("qxSuma", QString::fromLatin1(marca));
            col->addWidget(l);
        };
        for (const QString &p : partidas) etiqueta(p, "fila");
        // Two marks separated by a space: the label is the total of the unnamed sum and at the
        // same time a row of the one named "desglose". The name after the colon keeps the two sums
        // apart on one sheet.
        etiqueta(base, "total fila:desglose");
        etiqueta(cuota, "fila:desglose");
        etiqueta(total, "total:desglose");
        ventana.show();
        const QStringList f = qxtest::sumasQueNoCuadran(&ventana);
        if (falta.isEmpty())
            QVERIFY2(f.isEmpty(), qPrintable(f.join(u'\n')));
        else
            QVERIFY2(f.size() == 1 && f.first().contains(falta), qPrintable(f.join(u'\n')));
    }

    // A screen with a total is found by what it shows, marked or not: an amount named
    // «Total…» by the caption at its left or above it, or in its own text, must say what
    // it sums; other amounts and totals that say so pass.
    void revisionTotalesSinMarca_data() {
        // "marca" is the value given to qxSuma, and "falta" says whether the total must be
        // reported.
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("donde");  // of the caption: "izquierda", "encima", ""
        QTest::addColumn<QString>("marca");
        QTest::addColumn<bool>("falta");
        QTest::newRow("TOTAL a la izquierda") << "TOTAL"
                                              << "12,50 €"
                                              << "izquierda"
                                              << "" << true;
        QTest::newRow("marcado") << "TOTAL"
                                 << "12,50 €"
                                 << "izquierda"
                                 << "total" << false;
        // This mark belongs to a total that doesn't sum rows on the screen; saying so is enough to
        // pass.
        QTest::newRow("aparte") << "Total ventas"
                                << "12,50 €"
                                << "izquierda"
                                << "aparte" << false;
        QTest::newRow("TOTAL FACTURA") << "TOTAL FACTURA"
                                       << "1.210,00 €"
                                       << "izquierda"
                                       << "" << true;
        QTest::newRow("encima") << "Total (IVA incluido)"
                                << "69,90 €"
                                << "encima"
                                << "" << true;
        // Without a caption the amount's own text has to give it away, so it holds both the word
        // and the figure.
        QTest::newRow("en su texto") << ""
                                     << "Total factura: 12,50 €"
                                     << ""
                                     << "" << true;
        QTest::newRow("base imponible") << "Base imponible"
                                        << "10,00 €"
                                        << "izquierda"
                                        << "" << false;
        // The caption says "Total" but the value is a count, not an amount of money, so it needs
        // no mark.
        QTest::newRow("no es importe") << "Total"
                                       << "3 líneas"
                                       << "izquierda"
                                       << "" << false;
        // The caption must hold "Total" as a whole word; its first letters are not enough.
        QTest::newRow("palabra que empieza igual") << "Totalmente nuevo"
                                                   << "12,50 €"
                                                   << "izquierda"
                                                   << "" << false;
    }
    void revisionTotalesSinMarca() {
        QFETCH(QString, rotulo);
        QFETCH(QString, valor);
        QFETCH(QString, donde);
        QFETCH(QString, marca);
        QFETCH(bool, falta);
        QWidget ventana;
        auto *col = new QVBoxLayout(&ventana);
        auto *fila = new QHBoxLayout;
        col->addLayout(fila);
        auto *v = new QLabel(valor, &ventana);
        // Without a mark the property isn't set at all, as on a label that nobody has thought of.
        if (!marca.isEmpty()) v->setProperty("qxSuma", marca);
        if (donde == QLatin1String("izquierda")) {
            fila->addWidget(new QLabel(rotulo, &ventana));
            // The stretch pushes the amount to the far end of the row, so the caption has to be
            // found across a wide gap.
            fila->addStretch(1);
            fila->addWidget(v);
        } else {
            // Placed at the top of the column, above the row that holds the amount. When "donde"
            // is empty no caption is made and the amount stands alone.
            if (donde == QLatin1String("encima"))
                col->insertWidget(0, new QLabel(rotulo, &ventana));
            fila->addWidget(v);
        }
        // A caption of another row, and a lone amount elsewhere, name nothing.
        auto *otra = new QHBoxLayout;
        otra->addWidget(new QLabel(QStringLiteral("Efectivo"), &ventana));
        otra->addWidget(new QLabel(QStringLiteral("4,00 €"), &ventana));
        col->addLayout(otra);
        // Keeps the last amount well away from the captions, so that none of them can be taken for
        // the text above it.
        col->addSpacing(80);
        col->addWidget(new QLabel(QStringLiteral("7,00 €"), &ventana));
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        const QStringList f = qxtest::totalesSinMarca(&ventana);
        // Passes when faults and expectation agree; the two amounts planted below the row must not
        // add a fault in any case.
        QVERIFY2(f.isEmpty() != falta, qPrintable(f.join(u'\n')));
    }

    // A dialog, a sheet anchored at the bottom and a question opened from a sheet, over a
    // page that paints a background of its own over the window's: where a rounded edge
    // leaves the rectangle, the picture shows what stands behind (the page, or the sheet)
    // dimmed once, and the dialog's own surface just inside it.
    void esquinasSobreLaPagina_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<QString>("caso");
        // Three cases in two looks give six rows, named like "dialogo_oscuro".
        for (bool oscuro : {false, true})
            for (const char *caso : {"dialogo", "hoja_anclada", "pregunta_sobre_hoja"})
                QTest::addRow("%s%s", caso, oscuro ? "_oscuro" : "_claro") << oscuro << caso;
    }
    void esquinasSobreLaPagina() {
        QFETCH(bool, oscuro);
        QFETCH(QString, caso);
        // Applies the look and returns the ending of the picture's file name.
        const QString s = qxtest::aplicarTema(oscuro);
        const EsquemaColores &c = QXTheme::segun(oscuro).colores();
        // A page colour unlike the window's fill, the surface and the outline.
        const QColor pagina = oscuro ? QColor(0x1E, 0x3A, 0x5F) : QColor(0xC9, 0xDD, 0xF2);
        QWidget ventana;
        ventana.resize(720, 520);
        auto *fondo = new QWidget(&ventana);
        // A child widget doesn't fill its background by default; with this on it paints the
        // palette's Window colour over the whole window.
        fondo->setAutoFillBackground(true);
        QPalette pal = fondo->palette();
        pal.setColor(QPalette::Window, pagina);
        fondo->setPalette(pal);
        fondo->setGeometry(ventana.rect());
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        // The filler of fixed size decides how large the dialog gets, so that the question stays
        // smaller than the sheet behind it.
        const auto dialogo = [](QWidget *padre, const QString &nombre, QSize hueco) {
            auto *d = new DialogRedondeado(padre, 20);
            d->setObjectName(nombre);
            d->contenido()->addWidget(new QLabel(QStringLiteral("¿Borrar el cliente?"), d));
            auto *relleno = new QWidget(d);
            relleno->setFixedSize(hueco);
            d->contenido()->addWidget(relleno);
            return d;
        };
        DialogRedondeado *hoja = nullptr;
        DialogRedondeado *d = dialogo(&ventana, caso, QSize(260, 120));
        QColor detras = pagina;
        if (caso == QLatin1String("hoja_anclada")) {
            d->anclarAbajo(560);
        } else if (caso == QLatin1String("pregunta_sobre_hoja")) {
            // The dialog made above hangs from the window, and this case needs one that hangs from
            // the sheet, so it is replaced.
            delete d;
            hoja = dialogo(&ventana, QStringLiteral("hoja"), QSize(520, 340));
            hoja->abrir();
            d = dialogo(hoja, caso, QSize(200, 60));
            // The question lies wholly over the sheet, so its corners must show the sheet's
            // surface and not the page.
            detras = c.surface;
        }
        // Owns the outermost dialog: the sheet, which takes the question with it as its child, or
        // the only dialog there is. Declared after the window, it is destroyed first, also when a
        // QVERIFY returns early, and so nothing is deleted twice.
        const std::unique_ptr<QWidget> guarda(hoja ? static_cast<QWidget *>(hoja) : d);
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // The dialogs are listed from back to front, the question after the sheet it covers.
        const QImage img = hoja ? qxtest::fotoConDialogos(&ventana, {hoja, d})
                                : qxtest::fotoConDialogos(&ventana, {d});
        QVERIFY(qxtest::guardarEnGaleria(img, QStringLiteral("componentes_esquinas_") + caso + s));
        // What stands behind, under the one veil.
        const qreal velo = QColor::fromRgba(kColorVelo).alphaF();
        // A black veil of opacity v leaves each channel at (1 − v) of its value; at one half, 200
        // would become 100. A veil painted twice would leave (1 − v)² and come out darker, which
        // is how a double dimming is caught.
        const QRgb atenuado =
            qRgb(qRound(detras.red() * (1 - velo)), qRound(detras.green() * (1 - velo)),
                 qRound(detras.blue() * (1 - velo)));
        // The corner of the dialog in the window's coordinates, which serve as the picture's
        // pixels below.
        const QPoint origen = ventana.mapFromGlobal(qxtest::enPantalla(d));
        const int ultimo = int(d->radio()) - 1;
        // The top corners, mirrored: every pixel well outside the rounded edge.
        for (int esquina = 0; esquina < 2; ++esquina) {
            // The right corner starts at the last column inside the dialog and walks leftwards, so
            // dx counts inwards from the edge on both sides and one loop serves the two.
            const int x0 = esquina == 0 ? origen.x() : origen.x() + d->width() - 1;
            const int paso = esquina == 0 ? 1 : -1;
            // One pixel outside the side edge: x − 1 on the left, x + width on the right.
            const QPoint junto(x0 - paso, origen.y() + 2);
            // Each channel may differ by 2, which covers the rounding of the blend.
            QVERIFY2(qxtest::contraste::igual(img.pixel(junto), atenuado, 2),
                     qPrintable(QColor(img.pixel(junto)).name()));
            for (int dy = 0; dy <= ultimo; ++dy)
                for (int dx = 0; dx <= ultimo; ++dx) {
                    // Measures from the pixel's centre to the centre of the corner's arc. Pixels
                    // nearer than the radius plus 1.5 are skipped, being the dialog itself or its
                    // softened edge. With a radius of 20, pixel (0,0) lies at 27.6 and is checked,
                    // while (5,5) lies at 20.5, under 21.5, and is skipped.
                    if (QLineF(dx + 0.5, dy + 0.5, d->radio(), d->radio()).length() <
                        d->radio() + 1.5)
                        continue;
                    const QPoint en(x0 + paso * dx, origen.y() + dy);
                    QVERIFY2(qxtest::contraste::igual(img.pixel(en), atenuado, 2),
                             qPrintable(
                                 QStringLiteral("%1,%2 es %3, detrás %4")
                                     .arg(dx)
                                     .arg(dy)
                                     .arg(QColor(img.pixel(en)).name(), QColor(atenuado).name())));
                }
            // As far inwards as the radius in both directions, (20,20) for a radius of 20, where
            // the edge no longer has any effect; so the colour must match exactly.
            const QPoint dentro(x0 + paso * (ultimo + 1), origen.y() + ultimo + 1);
            QCOMPARE(QColor(img.pixel(dentro)), c.surface);
        }
    }

    void galeria_data() { qxtest::filasTemas(); }

    // Each group of components has its own block, so its page is destroyed before the next one is
    // made and one group's dialogs can't be found from another.
    void galeria() {
        QFETCH(bool, oscuro);
        const QXTheme &tema = QXTheme::segun(oscuro);
        // Applied before any widget is made, so that they are all built with this look.
        tema.aplicar();
        const QString s = sufijo(oscuro);

        // --- the look itself: text styles, buttons, fields, a card, a divider ---------
        {
            QWidget pagina;
            auto *col = new QVBoxLayout(&pagina);
            col->setContentsMargins(24, 24, 24, 24);
            col->setSpacing(12);
            const std::pair<EstiloTexto, const char *> estilos[] = {
                {EstiloTexto::DisplayMedium, "Display medium · Caja abierta"},
                {EstiloTexto::TitleLarge, "Title large · Productos y clientes"},
                {EstiloTexto::TitleMedium, "Title medium · Nueva factura"},
                {EstiloTexto::BodyLarge, "Body large · Total 1.234,56 €"},
                {EstiloTexto::BodyMedium, "Body medium · Última venta hace 3 minutos"},
                {EstiloTexto::LabelSmall, "Label small · ESTADO DEL DISPOSITIVO"},
            };
            for (const auto &[estilo, texto] : estilos) {
                auto *l = new QLabel(QString::fromUtf8(texto), &pagina);
                l->setFont(tema.fuente(estilo));
                // The style's colour isn't part of the font, so it goes in through the label's own
                // palette.
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, tema.colorTexto(estilo));
                l->setPalette(pal);
                col->addWidget(l);
            }
            auto *divisor = new QFrame(&pagina);
            divisor->setProperty("qxDivisor", true);
            col->addWidget(divisor);
            auto *botones = new QHBoxLayout;
            auto *guardarBtn = new QPushButton(QStringLiteral("Guardar"), &pagina);
            auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &pagina);
            cancelar->setProperty("qxVariante", QStringLiteral("texto"));
            auto *borrar = new QPushButton(QStringLiteral("Cerrar sesión"), &pagina);
            borrar->setProperty("qxVariante", QStringLiteral("peligro"));
            auto *apagado = new QPushButton(QStringLiteral("No disponible"), &pagina);
            apagado->setEnabled(false);
            for (auto *b : {guardarBtn, cancelar, borrar, apagado}) botones->addWidget(b);
            botones->addStretch();
            col->addLayout(botones);
            auto *campo = new QLineEdit(&pagina);
            campo->setPlaceholderText(QStringLiteral("Correo electrónico"));
            auto *enfocado = new QLineEdit(QStringLiteral("demo@quexal.local"), &pagina);
            col->addWidget(campo);
            col->addWidget(enfocado);
            auto *card = new QFrame(&pagina);
            card->setProperty("qxCard", true);
            card->setFixedHeight(90);
            auto *dentro = new QVBoxLayout(card);
            dentro->setContentsMargins(20, 14, 20, 14);
            auto *t = new QLabel(QStringLiteral("Tarjeta"), card);
            t->setFont(tema.fuente(EstiloTexto::TitleMedium));
            dentro->addWidget(t);
            dentro->addWidget(
                new QLabel(QStringLiteral("Superficie, borde de 1 px y radio 14"), card));
            col->addWidget(card);
            col->addStretch();
            pagina.resize(520, 640);
            pagina.show();
            QVERIFY(QTest::qWaitForWindowExposed(&pagina));
            // A field shows its focus only in the active window, so the window is activated first.
            // The picture then has one focused field with text beside an empty one with its
            // placeholder.
            pagina.activateWindow();
            enfocado->setFocus();
            guardarGaleriaComponentes(pagina, QStringLiteral("componentes_tema") + s);
        }

        // --- the PIN pad in a page: two digits typed, then a wrong PIN ---------------
        {
            QWidget pagina;
            auto *col = new QVBoxLayout(&pagina);
            PinEntryWidget::Parametros p;
            p.longitud = 4;
            p.titulo = QStringLiteral("Ana");
            p.subtitulo = QStringLiteral("Introduce tu PIN");
            p.cabecera =
                new AvatarEmpleado(QStringLiteral("camarera"), QStringLiteral("Ana"), kAcento, 28);
            // The right PIN is 2468, so the 1234 typed below is refused.
            p.verificar = verificacionInmediata(
                [](const QString &pin) { return pin == QLatin1String("2468"); });
            p.onExito = [] {};
            p.onCancelar = [] {};
            // The parameters are moved into the pad, so p must not be used after this line.
            auto *pad = new PinEntryWidget(std::move(p), &pagina);
            pad->setFixedWidth(280);
            col->addWidget(pad, 0, Qt::AlignCenter);
            pagina.resize(400, 640);
            pagina.show();
            QVERIFY(QTest::qWaitForWindowExposed(&pagina));
            pad->tecla(QStringLiteral("1"));
            pad->tecla(QStringLiteral("2"));
            guardarGaleriaComponentes(pagina, QStringLiteral("componentes_pin") + s);
            // The third and fourth digits complete the length of 4, and that alone starts the
            // check; no confirming key is pressed.
            pad->tecla(QStringLiteral("3"));
            pad->tecla(QStringLiteral("4"));
            // Waits for both: the error has to be there and the pad has to have finished with the
            // attempt, or the picture could catch it halfway.
            QTRY_VERIFY(pad->hayError() && !pad->ocupado());
            guardarGaleriaComponentes(pagina, QStringLiteral("componentes_pin_error") + s);
        }

        // --- the PIN dialog over a window ------------------------------------------
        {
            QWidget ventana;
            ventana.resize(700, 700);
            // The window has to be on screen before the dialog opens over it.
            ventana.show();
            QVERIFY(QTest::qWaitForWindowExposed(&ventana));
            ParametrosDialogPin p;
            p.titulo = QStringLiteral("PIN de administrador");
            p.subtitulo = QStringLiteral("Acceso a Opciones");
            p.cabecera = new MonigoteWidget(64, kVerde, QColor::fromRgba(0xFF0F6E56));
            // Would refuse any PIN, but no digit is typed here: only the dialog as it opens is
            // drawn.
            p.verificar = verificacionInmediata([](const QString &) { return false; });
            p.onExito = [](QDialog *d) { d->accept(); };
            auto tarea = showPinDialog(&ventana, std::move(p));
            // Looked up straight after the call, without waiting, so showPinDialog() has to create
            // the dialog before it first suspends.
            auto *d = ventana.findChild<QDialog *>("dialogoPin");
            QVERIFY(d);
            guardarDialogo(d, QStringLiteral("componentes_pin_dialogo") + s);
            d->reject();
            // Closing the dialog ends the task. Waiting for it here keeps the window alive until
            // the coroutine has finished with it.
            QTRY_VERIFY(tarea.isReady());
        }

        // --- the keypads -----------------------------------------------------------
        {
            QWidget pagina;
            auto *fila = new QHBoxLayout(&pagina);
            fila->setContentsMargins(24, 24, 24, 24);
            fila->setSpacing(32);
            // The callbacks do nothing, since no key is pressed for this picture.
            auto *pin = new TecladoPin([](const QString &) {}, [] {}, &pagina);
            pin->setFixedWidth(280);
            auto *numerico = new TecladoNumerico([](const QString &) {}, [] {}, &pagina);
            numerico->setFixedWidth(180);
            fila->addWidget(pin, 0, Qt::AlignTop);
            fila->addWidget(numerico, 0, Qt::AlignTop);
            fila->addStretch();
            pagina.resize(560, 300);
            // The page wasn't shown before; the helper does it.
            guardarGaleriaComponentes(pagina, QStringLiteral("componentes_teclados") + s);
        }

        // --- avatars, the picker and its grid --------------------------------------
        {
            QWidget pagina;
            auto *col = new QVBoxLayout(&pagina);
            col->setContentsMargins(24, 24, 24, 24);
            col->setSpacing(16);
            // Covers the ways an avatar can be drawn: three with a figure's id, two with just a
            // name, one of them beginning with a lower-case accented letter, and one with neither
            // id nor name.
            const std::tuple<std::optional<QString>, QString, QColor> empleados[] = {
                {QStringLiteral("directiva"), QStringLiteral("Marta"), kVioleta},
                {QStringLiteral("tecnico"), QStringLiteral("Jorge"), kAcento},
                {QStringLiteral("camarero"), QStringLiteral("Luis"), kVerde},
                {std::nullopt, QStringLiteral("álvaro"), kAmbar},
                {std::nullopt, QStringLiteral("Eva"), kVioleta},
                {std::nullopt, QString(), kAcento},
            };
            // The six employees are repeated in each of the three sizes, which makes 18 avatars.
            for (qreal radio : {22.0, 28.0, 30.0}) {
                auto *fila = new QHBoxLayout;
                fila->setSpacing(14);
                fila->addWidget(etiqueta(QStringLiteral("radio %1").arg(radio), &pagina));
                for (const auto &[id, nombre, color] : empleados)
                    fila->addWidget(new AvatarEmpleado(id, nombre, color, radio, &pagina));
                fila->addStretch();
                col->addLayout(fila);
            }
            auto *pickers = new QHBoxLayout;
            pickers->setSpacing(24);
            // One picker with an avatar already chosen and one with none, to see both starting
            // states.
            auto *conAvatar = new AvatarEmpleadoPicker(
                QStringLiteral("mecanica"), [](auto) {}, &pagina);
            auto *sinAvatar = new AvatarEmpleadoPicker(
                std::nullopt, [](auto) {}, &pagina);
            pickers->addWidget(conAvatar);
            pickers->addWidget(sinAvatar);
            pickers->addStretch();
            col->addLayout(pickers);
            col->addStretch();
            pagina.resize(560, 420);
            guardarGaleriaComponentes(pagina, QStringLiteral("componentes_avatares") + s);
            // Opened after the page's picture is saved, so the grid doesn't cover it.
            conAvatar->mostrarGrid();
            auto *d = pagina.findChild<QDialog *>("dialogoSelectorAvatar");
            QVERIFY(d);
            guardarDialogo(d, QStringLiteral("componentes_avatar_selector") + s);
            d->reject();
        }

        // --- the figure ------------------------------------------------------------
        {
            QWidget pagina;
            auto *fila = new QHBoxLayout(&pagina);
            fila->setContentsMargins(24, 24, 24, 24);
            fila->setSpacing(24);
            // The first three figures are aligned at the bottom, so that the small one of 36
            // stands on the same ground as those of 64.
            fila->addWidget(new MonigoteWidget(64, kVerde, QColor::fromRgba(0xFF0F6E56), &pagina),
                            0, Qt::AlignBottom);
            fila->addWidget(new MonigoteWidget(64, QColor::fromRgba(0xFFE24B4A),
                                               QColor::fromRgba(0xFFA32D2D), &pagina),
                            0, Qt::AlignBottom);
            fila->addWidget(new MonigoteWidget(36, kVerde, QColor::fromRgba(0xFF0F6E56), &pagina),
                            0, Qt::AlignBottom);
            fila->addWidget(new MonigoteWidget(160, QColor::fromRgba(0xFF1A916E),
                                               QColor::fromRgba(0xFF0F6E56), &pagina));
            fila->addStretch();
            pagina.resize(480, 220);
            guardarGaleriaComponentes(pagina, QStringLiteral("componentes_monigote") + s);
        }

        // --- the menu page -----------------------------------------------------------
        {
            // Two cards strain the layout on purpose: the third has a description of several lines
            // and the fifth a title that doesn't fit on one.
            const QList<MenuCard> cards = {
                {QStringLiteral("Productos"),
                 QStringLiteral("Catálogo, precios, familias e iconos"),
                 icono(Icono::Caja, Qt::black), kAcento, [] {}},
                {QStringLiteral("Clientes"), QStringLiteral("Fichas, datos fiscales y contacto"),
                 icono(Icono::Personas, Qt::black), kVioleta, [] {}},
                {QStringLiteral("Proveedores"),
                 QStringLiteral(
                     "Quién te vende qué, con sus datos de contacto, sus condiciones de pago y las "
                     "compras que les has hecho en los últimos meses"),
                 icono(Icono::Camion, Qt::black), kVerde, [] {}},
                {QStringLiteral("Existencias"), QStringLiteral("Stock actual y reposición"),
                 icono(Icono::Etiqueta, Qt::black), kAmbar, [] {}},
                {QStringLiteral("Informes de ventas con un título demasiado largo para una línea"),
                 QStringLiteral("Resumen por periodo"), icono(Icono::Grafica, Qt::black),
                 QColor::fromRgba(0xFF2F80ED), [] {}},
            };
            MenuScreen menu(QStringLiteral("Productos y clientes"), cards,
                            QString(qx::rutas::kInformes), QString(qx::rutas::kInicio));
            menu.resize(1100, 700);
            guardarGaleriaComponentes(menu, QStringLiteral("componentes_menu") + s);
            // The same menu is resized instead of made anew, so the second picture also shows that
            // the cards are laid out again, in a window 200 px narrower and twice as tall.
            menu.resize(900, 1400);
            guardarGaleriaComponentes(menu, QStringLiteral("componentes_menu_alto") + s);
        }

        // --- the notice of a saved PDF, with its action ------------------------------
        {
            QWidget ventana;
            ventana.resize(900, 220);
            ventana.show();
            // The notice goes up on a window already shown, whose width it has to share between
            // the path and its action.
            avisarPdfGuardado(&ventana,
                              QStringLiteral("/home/ana/Documentos/Quexal/ticket_T2025-0001.pdf"));
            guardarGaleriaComponentes(ventana, QStringLiteral("componentes_aviso_pdf") + s);
            // Narrows the window from 900 to 520 px with the same notice up, so the long path has
            // to give way to the action.
            ventana.resize(520, 220);
            guardarGaleriaComponentes(ventana,
                                      QStringLiteral("componentes_aviso_pdf_estrecho") + s);
        }
    }
};

QTEST_MAIN(TestGaleriaComponentes)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "support/ventana_colocada.h"
#include "test_galeria_componentes.moc"
