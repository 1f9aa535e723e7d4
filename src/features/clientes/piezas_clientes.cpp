/*
 * Supplies the client screens with a muted text rule, a top bar and the question asked before a
 * client is removed. The first two are plain builders that return at once. The question is a
 * coroutine: it opens a dialog, suspends until that closes and returns what the buttons recorded.
 * The record lives apart from the dialog, which deletes itself on closing.
 */
#include "features/clientes/piezas_clientes.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace qx::clientes {

// The colour is worked out at the call, so a widget keeps the old one after a change of look until
// its style is set again. HexArgb keeps the alpha, which the plain name would drop.
QString estiloTenue(qreal opacidad) {
    return QStringLiteral("color: %1;")
        .arg(QXTheme::actual().textoAtenuado(opacidad).name(QColor::HexArgb));
}

BarraClientes barraClientes(const QString &titulo, AppRouter &router, QWidget *padre) {
    auto *barra = new BarraPagina(router, padre);
    barra->atras();
    QLabel *t = barra->titulo(titulo, QStringLiteral("tituloPantalla"));
    auto *acciones = new QHBoxLayout;
    acciones->setSpacing(8);
    barra->fila()->addLayout(acciones);
    return {barra, t, acciones};
}

QCoro::Task<std::optional<bool>> preguntarEliminarCliente(QWidget *padre, QString nombre) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoEliminarCliente"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *t = new QLabel(QStringLiteral("Eliminar cliente"), d);
    t->setFont(fuenteTitulo(18, 700));
    d->contenido()->addWidget(t);
    auto *texto = new QLabel(QStringLiteral("¿Seguro que quieres eliminar la ficha de ") + nombre +
                                 QStringLiteral("?\n\nEsta acción desactivará al cliente y no "
                                                "aparecerá en las búsquedas."),
                             d);
    texto->setObjectName(QStringLiteral("textoEliminar"));
    texto->setWordWrap(true);
    d->contenido()->addWidget(texto);
    auto *no = new QPushButton(QStringLiteral("Cancelar"), d);
    no->setObjectName(QStringLiteral("cancelarEliminar"));
    no->setProperty("qxVariante", QStringLiteral("texto"));
    auto *si = crearBoton(QStringLiteral("Eliminar"), kRojo, d);
    si->setObjectName(QStringLiteral("confirmarEliminar"));
    // Starts as none and stays so unless a button writes to it. The handlers share it with the
    // coroutine, so it can still be read after the dialog is destroyed.
    auto respuesta = std::make_shared<std::optional<bool>>();
    // Both buttons store the answer before closing, so it is in place when the coroutine resumes.
    QObject::connect(no, &QPushButton::clicked, d, [d, respuesta] {
        *respuesta = false;
        d->reject();
    });
    QObject::connect(si, &QPushButton::clicked, d, [d, respuesta] {
        *respuesta = true;
        d->accept();
    });
    filaPie(d->contenido(), nullptr, no, si);
    d->setFixedWidth(400);
    d->abrir();
    co_await esperarCierre(QPointer<QDialog>(d.data()));
    co_return *respuesta;
}

}  // namespace qx::clientes
