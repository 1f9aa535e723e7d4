/*
 * Builds a read-only page and a plain-text copy of the same declaration from three sources: the
 * defaults of SifConfig, the start-up settings and the program's version. The helpers in the
 * unnamed namespace produce the shared values, while the page (secciones) and the copied text
 * (textoCompleto) each keep their own wording around them. The constructor lays the page out with
 * an empty version and keeps the two labels that show it; a zero-delay timer then calls
 * setVersion, which fills them in. copiar builds its text from the stored version on each press.
 */
#include "features/verifactu/declaracion_responsable_screen.h"

#include "features/comun/barra_pagina.h"

#include "core/platform/fuentes.h"
#include "shared/services/verifactu/verifactu_modelos.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// What the registration XML sends for the system (its SistemaInformatico block).
const SifConfig &sistema() {
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // the helpers below. Nothing is set on it: the declaration states the defaults of SifConfig
    // itself, and changing them there changes both the page and the copied text.
    static const SifConfig c;
    return c;
}
QString nombreSistema() { return QString::fromStdString(sistema().sistemaNombre); }
QString idSistema() { return QString::fromStdString(sistema().sistemaId); }
QString siNo(bool si) { return si ? QStringLiteral("SÍ") : QStringLiteral("NO"); }
QString soloVerifactu() { return siNo(sistema().modoSoloVerifactu); }
QString variosObligados() { return siNo(sistema().usoVariosObligados); }

// For display only: an empty text gives the placeholder, while "1.4.0" comes back unchanged.
// version_ itself stays empty, so the placeholder is not stored.
QString mostrada(const QString &version) {
    return version.isEmpty() ? QString::fromUtf8(DeclaracionResponsableScreen::kSinVersion)
                             : version;
}

// The adjacent literals form one text, so each list line needs its own "\n". The closing paragraph
// has none inside it and is left to the label's word wrap.
QString componentes() {
    return QStringLiteral(
        "- Aplicación de escritorio Windows y Android en C++ con interfaz Qt 6 (Widgets)\n"
        "- Base de datos Supabase (PostgreSQL + PostgREST)\n"
        "- Generador de PDF en cliente con el motor de impresión PDF de Qt (QPdfWriter)\n"
        "- Módulo VERI*FACTU integrado (hash SHA-256)\n"
        "\n"
        "Funcionalidades principales: gestión de clientes, productos, stock, presupuestos, "
        "albaranes, proformas, informes técnicos y facturas con cumplimiento VERI*FACTU.");
}

// Item k) carries the version inside its sentence, which is why setVersion has to rewrite this
// text as well as item c).
QString cumplimiento(const QString &version) {
    return QStringLiteral("DECLARO que el sistema informático ") + nombreSistema() +
           QStringLiteral(", en su versión ") + mostrada(version) +
           QStringLiteral(
               ", cumple con lo dispuesto en:\n\n"
               "- El artículo 29.2.j) de la Ley 58/2003, de 17 de diciembre, General "
               "Tributaria.\n"
               "- El Reglamento aprobado por el Real Decreto 1007/2023, de 5 de diciembre.\n"
               "- La Orden HAC/1177/2024, de 17 de octubre.\n"
               "- Las especificaciones técnicas publicadas en la sede electrónica de la "
               "Agencia Estatal de Administración Tributaria.");
}

// Joins the address lines that are not empty, so an unused line leaves no stray separator: "Calle
// A 1" and "28000 Madrid" give two lines on the page (separator "\n") and "Calle A 1, 28000
// Madrid" in the copied text; with the second one empty the result is just "Calle A 1", and with
// both empty it is "".
QString direccion(const AjustesArranque &a, const QString &separador) {
    QStringList lineas;
    for (const QString &l : {a.productorDireccion1, a.productorDireccion2})
        if (!l.isEmpty()) lineas << l;
    return lineas.join(separador);
}

// The label belongs to padre, which deletes it; the layout it is put in only places it.
QLabel *etiqueta(const QString &texto, const QFont &fuente, const QString &estilo, QWidget *padre) {
    auto *l = new QLabel(texto, padre);
    // Values come from settings, and a QLabel guesses the format by default: plain text keeps
    // characters such as "<" or "&" from being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(fuente);
    // Lets the user select and copy a single value, such as the NIF, without taking the whole
    // declaration.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!estilo.isEmpty()) l->setStyleSheet(estilo);
    return l;
}

// One item: the letter in a column 28 wide, then the title over the value. Returns the
// value's label.
QLabel *seccion(QVBoxLayout *lista, const DeclaracionResponsableScreen::Seccion &s,
                QWidget *padre) {
    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    // The annex items have no letter: the column is left out altogether, so their titles start at
    // the left edge instead of 28 pixels in.
    if (!s.letra.isEmpty()) {
        auto *letra = etiqueta(
            s.letra, fuenteTexto(13, 700),
            QStringLiteral("color: %1;").arg(QXTheme::de(padre).colores().primaryTexto.name()),
            padre);
        // Undoes the wrapping etiqueta turns on, so that a letter such as "a)" stays on one line
        // in its narrow fixed column.
        letra->setWordWrap(false);
        letra->setFixedWidth(28);
        // Aligned to the top so the letter stays beside the title when the value runs over several
        // lines.
        fila->addWidget(letra, 0, Qt::AlignTop);
    }
    auto *columna = new QVBoxLayout;
    columna->setSpacing(2);
    columna->addWidget(etiqueta(
        s.titulo, fuenteTexto(12, 600),
        QStringLiteral("color: %1;").arg(QXTheme::de(padre).colores().onSurfaceVariant.name()),
        padre));
    QLabel *valor = etiqueta(s.valor, fuenteTexto(13), QString(), padre);
    columna->addWidget(valor);
    // The stretch gives the text column all the width the letter leaves, which is what the value's
    // wrapping works with.
    fila->addLayout(columna, 1);
    lista->addLayout(fila);
    lista->addSpacing(14);
    return valor;
}

}  // namespace

// The order here is the order on the page. Only c) and k) depend on the version, and the
// constructor finds them by their exact letters: if either letter changes here, it must change
// there too, or setVersion is left with a null label.
QList<DeclaracionResponsableScreen::Seccion>
DeclaracionResponsableScreen::secciones(const AjustesArranque &a, const QString &version) {
    return {
        {QStringLiteral("a)"), QStringLiteral("Nombre del sistema informático"), nombreSistema()},
        {QStringLiteral("b)"), QStringLiteral("Código identificador del SIF"), idSistema()},
        {QStringLiteral("c)"), QStringLiteral("Identificador completo de la versión"),
         mostrada(version)},
        {QStringLiteral("d)"), QStringLiteral("Componentes del sistema informático"),
         componentes()},
        {QStringLiteral("e)"),
         QStringLiteral("Sistema producido para funcionar EXCLUSIVAMENTE como VERI*FACTU"),
         soloVerifactu()},
        {QStringLiteral("f)"), QStringLiteral("Permite uso por varios obligados tributarios"),
         variosObligados()},
        {QStringLiteral("g)"), QStringLiteral("Tipos de firma utilizados"),
         QStringLiteral("N/A — Opera exclusivamente como VERI*FACTU. No implementa modo NO "
                        "VERI*FACTU ni firma electrónica de documentos.")},
        {QStringLiteral("h)"), QStringLiteral("Productor del sistema"), a.productorNombre},
        {QStringLiteral("i)"), QStringLiteral("NIF del productor"), a.productorNif},
        {QStringLiteral("j)"), QStringLiteral("Dirección postal del productor"),
         direccion(a, QStringLiteral("\n"))},
        {QStringLiteral("k)"), QStringLiteral("Declaración de cumplimiento"),
         cumplimiento(version)},
        {QStringLiteral("l)"), QStringLiteral("Fecha y lugar"), a.declaracionFechaLugar},
    };
}

// Worded apart from secciones: the long items are shorter here and broken by hand, with
// continuation lines indented three spaces. A change in the wording of one does not reach the
// other, so a legal text that changes has to be edited in both.
QString DeclaracionResponsableScreen::textoCompleto(const AjustesArranque &a,
                                                    const QString &version) {
    const QStringList lineas{
        QStringLiteral("DECLARACIÓN RESPONSABLE DEL SISTEMA INFORMÁTICO DE FACTURACIÓN"),
        QStringLiteral("Artículo 15 — RD 1007/2023 + Orden HAC/1177/2024"),
        QString(),
        QStringLiteral("a) Nombre del sistema informático: ") + nombreSistema(),
        QStringLiteral("b) Código identificador del SIF: ") + idSistema(),
        QStringLiteral("c) Versión: ") + version,
        QStringLiteral("d) Componentes: aplicación C++ con interfaz Qt 6 (Windows + Android), "
                       "Supabase (PostgreSQL),"),
        QStringLiteral("   generador PDF en cliente, módulo VERI*FACTU con hash SHA-256 "
                       "encadenado."),
        QStringLiteral("   Funcionalidades: gestión de clientes, productos, stock, facturación "
                       "completa"),
        QStringLiteral("   con cumplimiento VERI*FACTU."),
        QStringLiteral("e) Funciona exclusivamente como VERI*FACTU: ") + soloVerifactu(),
        QStringLiteral("f) Permite uso por varios obligados tributarios: ") + variosObligados(),
        QStringLiteral("g) Tipos de firma: N/A (solo opera como VERI*FACTU)"),
        QStringLiteral("h) Productor: ") + a.productorNombre,
        QStringLiteral("i) NIF del productor: ") + a.productorNif,
        QStringLiteral("j) Dirección: ") + direccion(a, QStringLiteral(", ")),
        QStringLiteral("k) DECLARO que el sistema ") + nombreSistema() + QStringLiteral(" v") +
            version + QStringLiteral(" cumple con el art. 29.2.j) Ley 58/2003,"),
        QStringLiteral("   el RD 1007/2023 y la Orden HAC/1177/2024."),
        QStringLiteral("l) Fecha y lugar: ") + a.declaracionFechaLugar,
    };
    QString texto;
    // Adds the line end after each line, the last one included, which a join would leave out. The
    // empty entry after the two headings becomes a blank line.
    for (const QString &l : lineas) texto += l + QLatin1Char('\n');
    return texto;
}

// Runs in one pass from top to bottom: the order in which widgets are added to the layouts is the
// order on screen. Child widgets belong to the page through their parents, so the pointers kept in
// members need no deletion.
DeclaracionResponsableScreen::DeclaracionResponsableScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("DeclaracionResponsableScreen"));
    const EsquemaColores &c = QXTheme::de(this).colores();

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto *barra = new BarraPagina(app_.router, this);
    barra->setSiNoHay(QString(kRutaSinHistoria));
    volver_ = barra->atras();
    barra->titulo(QStringLiteral("Declaración Responsable"), QStringLiteral("tituloPagina"));
    // The handler captures the page itself; the button sits in a bar whose parent is this page.
    copiar_ = barra->boton(Icono::Copiar, QStringLiteral("Copiar texto"),
                           QStringLiteral("botonCopiar"), [this] { copiar(); });
    barra->colocar(raiz);

    auto *scroll = crearDesplazamiento(nullptr, this);
    auto *contenido = new QWidget(scroll);
    contenido->setObjectName(QStringLiteral("contenido"));
    auto *lista = new QVBoxLayout(contenido);
    lista->setContentsMargins(20, 20, 20, 20);
    lista->setSpacing(0);

    // The header card tinted with the accent.
    auto *cabecera = new QFrame(contenido);
    cabecera->setObjectName(QStringLiteral("cabeceraDeclaracion"));
    // The selector names the card because QLabel is itself a QFrame: a bare "QFrame" rule would
    // also draw the border and background on the labels inside. The colours are written as
    // #aarrggbb, since the default #rrggbb form would lose the transparency and give a solid
    // accent.
    cabecera->setStyleSheet(
        QStringLiteral("QFrame#cabeceraDeclaracion { background: %1; border: 1px solid %2;"
                       " border-radius: 12px; }")
            .arg(conOpacidad(QColor(colores::acento), 0.06).name(QColor::HexArgb),
                 conOpacidad(QColor(colores::acento), 0.20).name(QColor::HexArgb)));
    auto *cc = new QVBoxLayout(cabecera);
    cc->setContentsMargins(16, 16, 16, 16);
    cc->setSpacing(10);
    auto *filaInsignia = new QHBoxLayout;
    filaInsignia->setSpacing(10);
    auto *insignia = new QLabel(QStringLiteral("VERI*FACTU"), cabecera);
    insignia->setFont(fuenteTexto(11, 700));
    insignia->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 8px;")
            .arg(QColor(colores::acento).name(),
                 conOpacidad(QColor(colores::acento), 0.15).name(QColor::HexArgb)));
    filaInsignia->addWidget(insignia);
    auto *articulo = new QLabel(QStringLiteral("Artículo 15 RD 1007/2023"), cabecera);
    articulo->setFont(fuenteTexto(12, 600));
    articulo->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(colores::acento).name()));
    filaInsignia->addWidget(articulo);
    // Takes the spare width, keeping the badge and the article text together on the left.
    filaInsignia->addStretch(1);
    cc->addLayout(filaInsignia);
    auto *encabezado = new QLabel(
        QStringLiteral("DECLARACIÓN RESPONSABLE DEL SISTEMA INFORMÁTICO DE FACTURACIÓN"), cabecera);
    encabezado->setWordWrap(true);
    encabezado->setFont(fuenteTexto(15, 700));
    cc->addWidget(encabezado);
    lista->addWidget(cabecera);
    lista->addSpacing(20);

    // version_ is still empty here, so items c) and k) are first built with the placeholder.
    const auto items = secciones(app_.ajustes, version_);
    for (const Seccion &s : items) {
        QLabel *valor = seccion(lista, s, contenido);
        // These two labels are kept because setVersion writes to them without checking for null.
        if (s.letra == QLatin1String("c)")) valorVersion_ = valor;
        if (s.letra == QLatin1String("k)")) valorCumplimiento_ = valor;
    }

    auto *divisor2 = new QFrame(contenido);
    // A plain frame one pixel high with a background serves as the line between the declaration
    // and the annex.
    divisor2->setFixedHeight(1);
    divisor2->setStyleSheet(QStringLiteral("background: %1;").arg(c.outline.name()));
    lista->addWidget(divisor2);
    lista->addSpacing(14);
    auto *anexo = new QLabel(QStringLiteral("ANEXO — Contacto"), contenido);
    anexo->setFont(fuenteTexto(12, 700));
    lista->addWidget(anexo);
    lista->addSpacing(10);
    // The annex is not part of secciones, so the web and email rows appear on the page but not in
    // the copied text.
    seccion(lista, {QString(), QStringLiteral("Web"), app_.ajustes.productorWeb}, contenido);
    seccion(lista, {QString(), QStringLiteral("Email de contacto"), app_.ajustes.productorEmail},
            contenido);

    auto *base = new QLabel(
        QStringLiteral("Base legal: Real Decreto 1007/2023, de 5 de diciembre — Orden "
                       "HAC/1177/2024, de 17 de octubre (BOE-A-2024-22138) — Artículo 29.2.j) "
                       "Ley 58/2003 General Tributaria."),
        contenido);
    base->setObjectName(QStringLiteral("baseLegal"));
    base->setWordWrap(true);
    base->setFont(fuenteTexto(11));
    base->setStyleSheet(
        QStringLiteral("QLabel#baseLegal { background: %1; border-radius: 8px; padding: 12px; }")
            .arg(c.surfaceContainerHighest.name()));
    lista->addWidget(base);
    // Absorbs the spare height when the window is taller than the content, so the items keep their
    // spacing and stay at the top.
    lista->addStretch(1);

    // The scroll area takes ownership of the content; by now its layout is complete.
    scroll->setWidget(contenido);
    raiz->addWidget(scroll, 1);

    // The installed version, asked for once when the page opens; the timer belongs to
    // the page, so an answer after the page is gone is dropped.
    QTimer::singleShot(0, this, [this] { setVersion(QCoreApplication::applicationVersion()); });
}

// Needs the labels the constructor keeps; the timer calls it from the event loop, after
// construction has ended. The version is stored as well as shown because copiar reads it from
// version_. An empty one brings the placeholder back.
void DeclaracionResponsableScreen::setVersion(const QString &version) {
    version_ = version;
    valorVersion_->setText(mostrada(version));
    valorCumplimiento_->setText(cumplimiento(version));
}

// The text is rebuilt on each press, so it carries the version known at that moment. The notice
// stays for 4000 milliseconds.
void DeclaracionResponsableScreen::copiar() {
    QGuiApplication::clipboard()->setText(textoCompleto(app_.ajustes, version_));
    mostrarAviso(this, QStringLiteral("Texto copiado al portapapeles"), 4000);
}

}  // namespace qx
