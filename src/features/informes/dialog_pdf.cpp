/*
 * Supplies what ticket screens share: a Spanish locale, texts and colours for a ticket's state and
 * payment method, a page header, and a dialog that shows a PDF. The header builder takes over the
 * screen's layout and hands back an inner one for the caller to fill. The PDF dialog does no
 * saving or printing itself: its buttons run callbacks given by the caller, and one wrapper turns
 * their failures into notices. Colours taken from the theme are read at the moment of the call, so
 * they have to be asked for again after a theme change.
 */
#include "features/informes/dialog_pdf.h"

#include "core/util/tareas.h"
#include "features/comun/barra_pagina.h"
#include "shared/models/medio_pago.h"
#include "shared/models/ticket.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/visor_pdf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const QLocale &es() {
    static const QLocale l(QLocale::Spanish, QLocale::Spain);
    return l;
}

QLabel *badgeZ(QWidget *p, int lado) {
    return crearInsigniaCuadrada(QStringLiteral("Z"), QColor::fromRgba(colores::violeta), lado, p);
}

QString estiloAtenuado() {
    const QColor c = QXTheme::actual().colores().onSurfaceVariant;
    return QStringLiteral("color:rgba(%1,%2,%3,%4);")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

// Only the first character changes; the rest keeps its case, so "pago con IVA" gives "Pago con
// IVA".
QString capitalizar(const QString &texto) {
    if (texto.isEmpty()) return texto;
    return texto.left(1).toUpper() + texto.mid(1);
}

// The stored state wins over the sign: an annulled ticket of -12.50 reads "Anulado", not
// "Rectificativo". A total of zero counts as "Cobrado".
QString textoEstadoTicket(const Ticket &t) {
    if (t.estado == EstadoTicket::rectificado) return QStringLiteral("Rectificado");
    if (t.estado == EstadoTicket::anulado) return QStringLiteral("Anulado");
    if (t.total < 0) return QStringLiteral("Rectificativo");
    return QStringLiteral("Cobrado");
}

// The choice hangs on the visible text, so rewording "Cobrado" in textoEstadoTicket without
// changing it here would paint paid tickets in the error colour.
QColor colorEstadoTicket(const Ticket &t) {
    return textoEstadoTicket(t) == QStringLiteral("Cobrado") ? QColor(0x1A916E)
                                                             : QColor(colores::error);
}

// Any method other than card or transfer falls through to the last colour.
QColor colorMetodo(const std::string &metodo) {
    const auto medio = MedioPago::deClave(metodo);
    const QColor c = medio == MedioPago::tarjeta         ? QColor(0x185FA5)
                     : medio == MedioPago::transferencia ? QColor(0x7864C8)
                                                         : QColor(0x1A916E);
    // Drawn as text: the shade of it that reads on every page colour and its faint tint.
    return legibleSobre(
        c, pintadoSobre(QXTheme::actual().colores().surfaceContainerHighest, conOpacidad(c, 0.10)));
}

// The screen must not have a layout yet, because Qt refuses a second one on the same widget.
CabeceraInforme crearCabecera(QWidget *pantalla, AppRouter &router, const QString &rutaVolver,
                              const QString &titulo) {
    auto *raiz = new QVBoxLayout(pantalla);
    // Read before they are zeroed: the bar has to reach the screen's edges, while the body gets
    // these margins back below.
    const QMargins margenes = raiz->contentsMargins();
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto *barra = new BarraPagina(router, pantalla);
    barra->setSiNoHay(rutaVolver);
    barra->atras(QStringLiteral("botonAtras"), QStringLiteral("Atrás"));
    if (!titulo.isEmpty()) {
        QLabel *t = barra->titulo(titulo, QStringLiteral("tituloPagina"));
        barra->fila()->setStretchFactor(t, 0);  // the screen's own pieces follow it
    }
    barra->colocar(raiz);
    auto *cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(margenes);
    raiz->addLayout(cuerpo, 1);
    return {barra, cuerpo};
}

// The arguments come by value because the coroutine outlives the call expression and its
// temporaries.
QCoro::Task<void> DialogPdf::mostrar(QWidget *padre, QString numero, QString subtitulo,
                                     QByteArray pdf, Guardar guardar, Accion imprimir) {
    auto *d = new DialogRedondeado(padre, 16);
    d->setObjectName(QStringLiteral("DialogoPdf"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->resize(420, 640);
    auto *arriba = new QHBoxLayout;
    auto *textos = new QVBoxLayout;
    auto *n = new QLabel(numero, d);
    n->setObjectName(QStringLiteral("numero"));
    n->setStyleSheet(QStringLiteral("font-weight:700;font-size:15px;"));
    auto *s = new QLabel(subtitulo, d);
    s->setObjectName(QStringLiteral("subtitulo"));
    textos->addWidget(n);
    textos->addWidget(s);
    arriba->addLayout(textos, 1);
    auto boton = [d](const QString &texto, const char *nombre) {
        auto *b = new QToolButton(d);
        b->setText(texto);
        b->setToolTip(texto);
        b->setObjectName(QString::fromLatin1(nombre));
        return b;
    };
    QToolButton *bGuardar = boton(QStringLiteral("Guardar PDF"), "guardarPdf");
    QToolButton *bImprimir = boton(QStringLiteral("Imprimir"), "imprimir");
    QToolButton *bCerrar = boton(QStringLiteral("✕"), "cerrar");
    // Replaces the tooltip set by the helper, which would show just the cross.
    bCerrar->setToolTip(QStringLiteral("Cerrar"));
    arriba->addWidget(bGuardar);
    arriba->addWidget(bImprimir);
    arriba->addWidget(bCerrar);
    d->contenido()->addLayout(arriba);

    QWidget *vista = crearVisorPdf({}, d);
    mostrarEnVisorPdf(vista, pdf);
    // The rounded dialog takes its contents' size: the page, fitted to the width, is given
    // most of the window to be read (the dialog's margins and its header take the rest).
    const QSize zona = padre ? padre->window()->size() : QSize(1100, 760);
    // A 1280x800 window gives 760x660, since 1080 is cut to the upper limit; one 500 wide gives
    // 300, raised to 380. The height has a minimum but no maximum.
    vista->setMinimumSize(qBound(380, zona.width() - 200, 760), qMax(480, zona.height() - 140));
    d->contenido()->addWidget(vista, 1);

    QPointer<QDialog> vivo(d);
    // The action is a by-value parameter so that it and its captures stay alive in this
    // coroutine's frame while it is awaited.
    auto ejecutar = [vivo](Accion accion, QString prefijo) -> QCoro::Task<void> {
        try {
            co_await accion(QPointer<QWidget>(vivo.data()));
        } catch (const std::exception &e) {
            AvisoImpresion::avisarFallo(vivo, e, prefijo);
        }
    };
    // Gives the save callback the same shape as the print one, so both go through the wrapper. If
    // saving throws, the file notice is skipped and the failure notice appears instead.
    Accion guardarYAvisar = [guardar](QPointer<QWidget> sobre) -> QCoro::Task<void> {
        const QString ruta = co_await guardar();
        AvisoImpresion::avisarArchivo(sobre, ruta);
    };
    QObject::connect(bGuardar, &QToolButton::clicked, d, [ejecutar, guardarYAvisar] {
        QCoro::Task<void> t = ejecutar(guardarYAvisar, QStringLiteral("Error al guardar el PDF: "));
        sinEsperar(std::move(t));
    });
    QObject::connect(bImprimir, &QToolButton::clicked, d, [ejecutar, imprimir] {
        QCoro::Task<void> t = ejecutar(imprimir, QStringLiteral("Error al imprimir: "));
        sinEsperar(std::move(t));
    });
    QObject::connect(bCerrar, &QToolButton::clicked, d, &QDialog::reject);
    d->abrir();
    // The caller resumes only once the dialog has closed, so it can show several PDFs one after
    // another by awaiting each.
    co_await esperarCierre(vivo);
}

}  // namespace qx
