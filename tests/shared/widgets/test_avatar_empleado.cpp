// Employee avatars: the preset registry, the circle (emoji or initial) and the picker
// with its grid dialog.

#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/qx_theme.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

namespace {

// Takes code points, so joiners and variation selectors that can't be seen in an editor stay
// readable in the tests. The result is UTF-16: {0x1F468, 0x200D, 0x1F527} gives five QChars, as
// both emoji need a surrogate pair.
QString puntos(std::initializer_list<char32_t> codigos) {
    const std::u32string s(codigos);
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

// A shown window with one picker in it, plus a record of what the picker reports. Call listo()
// before abrir(), since the simulated clicks need a window on screen.
struct Banco {
    QWidget ventana;
    // One entry per call of the picker's callback. A nullopt entry means the avatar was removed,
    // which is not the same as an empty list, where nothing was reported.
    QList<std::optional<QString>> cambios;
    AvatarEmpleadoPicker *picker;

    explicit Banco(std::optional<QString> inicial) {
        QXTheme::light().aplicar();
        auto *col = new QVBoxLayout(&ventana);
        // The callback captures this, so the bench has to stay at the address where it was built.
        picker = new AvatarEmpleadoPicker(
            inicial, [this](std::optional<QString> id) { cambios << id; }, &ventana);
        // The alignment keeps the picker at its own size in the middle of the window, away from
        // the corner that cancelarOFueraNoCambiaNada clicks.
        col->addWidget(picker, 0, Qt::AlignCenter);
        ventana.resize(600, 500);
        ventana.show();
    }
    bool listo() { return QTest::qWaitForWindowExposed(&ventana); }
    // The dialog is looked up right after the click, so the picker has to open it without
    // blocking. Returns null when there is none. A previous dialog must be gone before calling
    // this again, or the search could find the old one.
    QDialog *abrir() {
        QTest::mouseClick(picker, Qt::LeftButton);
        auto *d = ventana.findChild<QDialog *>("dialogoSelectorAvatar");
        return d;
    }
};

// How many pixels of a picture are clearly coloured (not grey).
int pixelesDeColor(const QImage &img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Saturation and value run from 0 to 255. The value limit drops near-black pixels,
            // whose saturation means little. A 6 % tint of 0x7864C8 over white has a saturation of
            // about 6 and doesn't count, while the full colour, at about 127, does.
            if (c.hsvSaturation() > 80 && c.value() > 60) ++n;
        }
    return n;
}

}  // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. The tests
// of the picker go through Banco; the others build the widgets directly.
class TestAvatarEmpleado : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emojiPara_data() {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("emoji");
        // The values are wrapped explicitly because the type streamed into a row must be exactly
        // the column's type; a bare QString would not match.
        QTest::newRow("mecanico") << std::optional<QString>(QStringLiteral("mecanico"))
                                  << std::optional<QString>(puntos({0x1F468, 0x200D, 0x1F527}));
        QTest::newRow("peluquera")
            << std::optional<QString>(QStringLiteral("peluquera"))
            << std::optional<QString>(puntos({0x1F487, 0x200D, 0x2640, 0xFE0F}));
        QTest::newRow("camarera") << std::optional<QString>(QStringLiteral("camarera"))
                                  << std::optional<QString>(puntos({0x1F469, 0x200D, 0x1F373}));
        // Ids are matched exactly: neither a capital nor, in the next row, an accent is folded.
        QTest::newRow("mayuscula")
            << std::optional<QString>(QStringLiteral("Mecanico")) << std::optional<QString>();
        QTest::newRow("acento") << std::optional<QString>(QStringLiteral("mecánico"))
                                << std::optional<QString>();
        // An optional that holds an empty string, as opposed to the empty optional of the next
        // row. Both must give no emoji.
        QTest::newRow("vacio") << std::optional<QString>(QString()) << std::optional<QString>();
        QTest::newRow("ninguno") << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("desconocido")
            << std::optional<QString>(QStringLiteral("astronauta")) << std::optional<QString>();
    }
    void emojiPara() {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, emoji);
        // Compares optionals, so an unknown id must give nullopt; an optional holding an empty
        // string would fail.
        QCOMPARE(EmpleadoAvatarRegistry::emojiPara(id), emoji);
    }

    void presetsEnOrden() {
        QStringList ids;
        for (const auto &a : EmpleadoAvatarRegistry::avatares()) ids << a.id;
        // The order matters beyond this list: elegirUnPreset takes the tile at index 5 to be
        // "mecanico".
        QCOMPARE(ids, (QStringList{"peluquera", "peluquero", "tecnica", "tecnico", "mecanica",
                                   "mecanico", "directiva", "directivo", "camarera", "camarero"}));
        QCOMPARE(EmpleadoAvatarRegistry::avatares().at(2).etiqueta, QStringLiteral("Técnica IT"));
    }

    void contenidoDelCirculo_data() {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("inicial minuscula")
            << std::optional<QString>() << QStringLiteral("ana") << QStringLiteral("A");
        QTest::newRow("inicial acentuada")
            << std::optional<QString>() << QStringLiteral("óscar") << QStringLiteral("Ó");
        QTest::newRow("sin nombre") << std::optional<QString>() << QString() << QStringLiteral("?");
        // An id outside the registry falls back to the initial, as if there were no avatar.
        QTest::newRow("id desconocido") << std::optional<QString>(QStringLiteral("astronauta"))
                                        << QStringLiteral("luis") << QStringLiteral("L");
        QTest::newRow("emoji") << std::optional<QString>(QStringLiteral("tecnica"))
                               << QStringLiteral("eva") << puntos({0x1F469, 0x200D, 0x1F4BB});
    }
    void contenidoDelCirculo() {
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        // The last argument is the radius: 30 gives a widget of 60 x 60.
        AvatarEmpleado a(id, nombre, QColor::fromRgba(0xFF7864C8), 30);
        QCOMPARE(a.contenido(), esperado);
        QCOMPARE(a.size(), QSize(60, 60));
    }

    // The initial every avatar and the till's employee circles show: the whole first
    // character as the user sees it, never half of it.
    void inicialDeNombre_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("letra") << QStringLiteral("ana") << QStringLiteral("A");
        QTest::newRow("eñe") << QStringLiteral("ñandú") << QStringLiteral("Ñ");
        // This code point takes two UTF-16 units, so taking the first QChar would leave half a
        // surrogate pair.
        QTest::newRow("emoji de dos unidades")
            << puntos({0x1F377, ' ', 'A', 'n', 'a'}) << puntos({0x1F377});
        QTest::newRow("emoji unido") << puntos({0x1F469, 0x200D, 0x1F373, ' ', 'E', 'v', 'a'})
                                     << puntos({0x1F469, 0x200D, 0x1F373});
        // Two regional indicators make one flag. No blank follows them, so the cut can't rely on
        // finding a space.
        QTest::newRow("bandera") << puntos({0x1F1EA, 0x1F1F8, 'B', 'a', 'r'})
                                 << puntos({0x1F1EA, 0x1F1F8});
        // The name has an e followed by a combining accent, and the expected text is the single
        // code point U+00C9. The comparison is by code unit, so the initial must come out composed
        // as well as in upper case.
        QTest::newRow("acento que se combina")
            << puntos({'e', 0x0301, 'l', 'i', 'a'}) << QStringLiteral("\u00C9");
        QTest::newRow("vacío") << QString() << QStringLiteral("?");
        QTest::newRow("blancos delante") << QStringLiteral("  luis") << QStringLiteral("L");
        QTest::newRow("solo blancos") << QStringLiteral(" \t ") << QStringLiteral("?");
        QTest::newRow("cifra") << QStringLiteral("3 Hermanos") << QStringLiteral("3");
    }
    void inicialDeNombre() {
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        QCOMPARE(AvatarEmpleado::inicial(nombre), esperado);
        // The circle without a preset must agree with the static function for the same name.
        AvatarEmpleado circulo(std::nullopt, nombre, QColor::fromRgba(0xFF1A916E), 22);
        QCOMPARE(circulo.contenido(), esperado);
    }

    // The avatar of a client, a document's or a budget's: the whole first character, as
    // the user sees it, of the name without its leading blanks.
    void inicialDeUnNombre_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("emoji delante")
            << QStringLiteral("\U0001F355 Pizzería") << QStringLiteral("\U0001F355");
        QTest::newRow("blancos delante") << QStringLiteral("  bazar Luna") << QStringLiteral("B");
        QTest::newRow("solo blancos") << QStringLiteral("   ") << QStringLiteral("?");
    }
    void inicialDeUnNombre() {
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        QWidget padre;
        // Here 44 is the side of the label, not a radius as in AvatarEmpleado.
        QLabel *a = avatarInicial(nombre, QColor::fromRgba(0xFF1A916E), 44, &padre, false);
        QCOMPARE(a->text(), esperado);
        QCOMPARE(a->size(), QSize(44, 44));
    }

    void dibujo() {
        // The emoji is drawn in colour from the colour emoji font, on a 6 % tint; the
        // initial on a 12 % tint.
        QXTheme::light().aplicar();
        const QColor violeta = QColor::fromRgba(0xFF7864C8);
        QWidget fondo;
        // White is the base that tinte() blends over. With no selector the rule reaches the child
        // avatars too.
        fondo.setStyleSheet(QStringLiteral("background: white;"));
        auto *conEmoji = new AvatarEmpleado(QStringLiteral("mecanico"), QStringLiteral("Ana"),
                                            violeta, 30, &fondo);
        auto *conInicial =
            new AvatarEmpleado(std::nullopt, QStringLiteral("Ana"), violeta, 30, &fondo);
        // The circles are 60 wide, so 70 keeps them apart and both fit in the 140 of the window.
        conInicial->move(70, 0);
        fondo.resize(140, 60);
        fondo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fondo));
        const QImage e = conEmoji->grab().toImage();
        const QImage i = conInicial->grab().toImage();
        // The colour at opacity a over white, channel by channel. For this violet (120, 100, 200),
        // 0.06 gives about (247, 246, 252) and 0.12 about (239, 236, 248).
        auto tinte = [&](qreal a) {
            return QColor::fromRgbF(1 - a + violeta.redF() * a, 1 - a + violeta.greenF() * a,
                                    1 - a + violeta.blueF() * a);
        };
        // Allows for rounding in the blend, yet is tight enough to tell the two tints apart, whose
        // red differs by about 8 and green by about 10.
        auto cerca = [](QColor x, QColor y) {
            return qAbs(x.red() - y.red()) <= 3 && qAbs(x.green() - y.green()) <= 3 &&
                   qAbs(x.blue() - y.blue()) <= 3;
        };
        // 27 pixels above the centre (30, 30), with a radius of 30.
        const QPoint borde(30, 3);  // inside the circle, outside the content
        QVERIFY2(cerca(e.pixelColor(borde), tinte(0.06)), qPrintable(e.pixelColor(borde).name()));
        QVERIFY2(cerca(i.pixelColor(borde), tinte(0.12)), qPrintable(i.pixelColor(borde).name()));
        QVERIFY(cerca(e.pixelColor(0, 0), QColor(Qt::white)));  // a circle, not a square
        // The tint is too pale for pixelesDeColor, so the coloured pixels in this central crop
        // have to come from the glyph.
        QVERIFY2(pixelesDeColor(e.copy(10, 10, 40, 40)) > 40, "el emoji no sale en color");
    }

    void elegirUnPreset() {
        Banco b(QStringLiteral("peluquera"));
        QVERIFY(b.listo());
        QDialog *d = b.abrir();
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        // Ten tiles in order, five a row; the current one highlighted.
        QList<QAbstractButton *> tiles;
        for (const auto &a : EmpleadoAvatarRegistry::avatares()) {
            auto *t = d->findChild<QAbstractButton *>(QStringLiteral("avatar_") + a.id);
            QVERIFY(t);
            QCOMPARE(t->toolTip(), a.etiqueta);
            QCOMPARE(t->size(), QSize(52, 52));
            // The highlight must be on the current preset and on no other tile.
            QCOMPARE(t->property("elegido").toBool(), a.id == QLatin1String("peluquera"));
            tiles << t;
        }
        QCOMPARE(tiles[4]->y(), tiles[0]->y());
        // 62 is the 52 of a tile plus a gap of 10, the same across and down.
        QCOMPARE(tiles[1]->x() - tiles[0]->x(), 62);
        QCOMPARE(tiles[5]->y() - tiles[0]->y(), 62);
        QCOMPARE(tiles[5]->x(), tiles[0]->x());
        QVERIFY(d->findChild<QPushButton *>("botonQuitarAvatar"));
        QTest::mouseClick(tiles[5], Qt::LeftButton);
        // Checked without waiting: the choice must be reported during the click itself.
        QCOMPARE(b.cambios, (QList<std::optional<QString>>{QStringLiteral("mecanico")}));
        QCOMPARE(b.picker->seleccionado(), std::optional<QString>(QStringLiteral("mecanico")));
        // Waits for the dialog to be destroyed, not just hidden, so that the next abrir() can't
        // find it.
        QTRY_COMPARE(b.ventana.findChild<QDialog *>("dialogoSelectorAvatar"), nullptr);
        // The same preset again still reports it.
        d = b.abrir();
        QVERIFY(d->findChild<QAbstractButton *>("avatar_mecanico")->property("elegido").toBool());
        QTest::mouseClick(d->findChild<QAbstractButton *>("avatar_mecanico"), Qt::LeftButton);
        QCOMPARE(b.cambios.size(), 2);
        QCOMPARE(b.cambios.last(), std::optional<QString>(QStringLiteral("mecanico")));
    }

    void quitarAvatar() {
        Banco b(QStringLiteral("camarero"));
        QVERIFY(b.listo());
        QDialog *d = b.abrir();
        QTest::mouseClick(d->findChild<QPushButton *>("botonQuitarAvatar"), Qt::LeftButton);
        // A list with one empty optional: the removal is reported exactly once.
        QCOMPARE(b.cambios, (QList<std::optional<QString>>{std::nullopt}));
        QCOMPARE(b.picker->seleccionado(), std::nullopt);
        QTRY_COMPARE(b.ventana.findChild<QDialog *>("dialogoSelectorAvatar"), nullptr);
        // Without an avatar the dialog has no "Quitar avatar".
        d = b.abrir();
        QCOMPARE(d->findChild<QPushButton *>("botonQuitarAvatar"), nullptr);
        d->reject();
    }

    void idDesconocido() {
        Banco b(QStringLiteral("astronauta"));
        QVERIFY(b.listo());
        QDialog *d = b.abrir();
        for (auto *t : d->findChildren<QAbstractButton *>())
            if (t->objectName().startsWith(QLatin1String("avatar_")))
                QVERIFY(!t->property("elegido").toBool());
        // The id still counts as an avatar that can be removed, even though no tile stands for it.
        QVERIFY(d->findChild<QPushButton *>("botonQuitarAvatar"));
        d->reject();
        // Opening and closing the dialog must not replace or clear an id the registry doesn't
        // know.
        QCOMPARE(b.picker->seleccionado(), std::optional<QString>(QStringLiteral("astronauta")));
    }

    void cancelarOFueraNoCambiaNada() {
        Banco b(QStringLiteral("directiva"));
        QVERIFY(b.listo());
        QDialog *d = b.abrir();
        QTest::mouseClick(d->findChild<QPushButton *>("botonCancelar"), Qt::LeftButton);
        QTRY_COMPARE(b.ventana.findChild<QDialog *>("dialogoSelectorAvatar"), nullptr);
        // A click outside the grid closes it too.
        d = b.abrir();
        QTRY_VERIFY(d->isVisible());
        // Closing may delete the dialog, which sets the guard to null. The check below accepts
        // either outcome without touching a dangling pointer.
        QPointer<QDialog> guarda(d);
        // Sent to the native window rather than to a widget, so Qt decides who receives it, as
        // with a real click.
        QTest::mouseClick(b.ventana.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!guarda || !guarda->isVisible());
        // Covers both ways of closing: neither may report anything, not even a nullopt.
        QVERIFY(b.cambios.isEmpty());
        QCOMPARE(b.picker->seleccionado(), std::optional<QString>(QStringLiteral("directiva")));
    }
};

// Supplies main() with a QApplication. The .moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestAvatarEmpleado)
#include "test_avatar_empleado.moc"
