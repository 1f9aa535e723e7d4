-- A workshop job (a repair or a customer order) is charged once: by an invoice made from
-- it (factura_id) or by the counter ticket that charged its line (ticket_id, a column of
-- schema.sql). Safe to run again.
--
-- * _qx_cobro_taller, after a ticket is stored (so inside cobrar_ticket's transaction):
--   each line "taller-<id>" names a repair or an order of the ticket's company, which
--   keeps the ticket's id; one charged already (by another ticket or by an invoice)
--   stops the whole charge (P0001, "La reparación R-0004 ya está cobrada"), and nothing
--   is written. A rectifying ticket charges none. The embedded engine does the same in
--   its cobrar_ticket (src/core/backend/sqlite/sqlite_rpc_cobro.cpp).
-- * _qx_un_cobro_taller: a repair or an order never holds both an invoice and a ticket
--   (23514), whichever comes second and whoever writes it.
-- * ticket_id names a ticket of the row's company, or none (as the other references,
--   0008_referencias_empresa.sql).

CREATE OR REPLACE FUNCTION public._qx_cobro_taller()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_id uuid;
  v_tabla text;
  v_numero text;
  v_ticket uuid;
  v_factura uuid;
BEGIN
  IF NEW.ticket_rectificado_id IS NOT NULL OR jsonb_typeof(NEW.lineas) IS DISTINCT FROM 'array' THEN
    RETURN NULL;
  END IF;
  FOR v_id IN
    SELECT DISTINCT substr(l ->> 'productoId', 8)::uuid
      FROM jsonb_array_elements(NEW.lineas) l
     WHERE jsonb_typeof(l) = 'object'
       AND l ->> 'productoId'
           ~* '^taller-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     ORDER BY 1  -- records locked in one order: two charges never wait on each other
  LOOP
    v_tabla := 'reparaciones';
    SELECT r.ticket_id, r.factura_id, r.numero_reparacion INTO v_ticket, v_factura, v_numero
      FROM public.reparaciones r
     WHERE r.id = v_id AND r.empresa_id = NEW.empresa_id
       FOR UPDATE;
    IF NOT FOUND THEN
      v_tabla := 'pedidos_citas';
      SELECT p.ticket_id, p.factura_id, p.numero_pedido INTO v_ticket, v_factura, v_numero
        FROM public.pedidos_citas p
       WHERE p.id = v_id AND p.empresa_id = NEW.empresa_id
         FOR UPDATE;
      CONTINUE WHEN NOT FOUND;
    END IF;
    CONTINUE WHEN v_ticket = NEW.id;
    IF v_ticket IS NOT NULL OR v_factura IS NOT NULL THEN
      RAISE EXCEPTION '%', CASE WHEN v_tabla = 'reparaciones'
                                THEN 'La reparación ' || coalesce(v_numero, v_id::text)
                                     || ' ya está cobrada'
                                ELSE 'El pedido ' || coalesce(v_numero, v_id::text)
                                     || ' ya está cobrado' END
        USING ERRCODE = 'P0001', DETAIL = format('%s %s', v_tabla, v_id);
    END IF;
    EXECUTE format('UPDATE public.%I SET ticket_id = $1 WHERE id = $2', v_tabla)
      USING NEW.id, v_id;
  END LOOP;
  RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS _qx_cobro_taller ON public.tickets;
CREATE TRIGGER _qx_cobro_taller AFTER INSERT ON public.tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_cobro_taller();

CREATE OR REPLACE FUNCTION public._qx_un_cobro_taller()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = ''
AS $$
BEGIN
  IF NEW.ticket_id IS NOT NULL AND NEW.factura_id IS NOT NULL THEN
    RAISE EXCEPTION 'El registro ya está cobrado'
      USING ERRCODE = '23514', DETAIL = format('%s %s', TG_TABLE_NAME, NEW.id);
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_cobro_taller() FROM PUBLIC, anon, authenticated;
REVOKE ALL ON FUNCTION public._qx_un_cobro_taller() FROM PUBLIC, anon, authenticated;

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('reparaciones', ARRAY['cliente_id', 'clientes.id', 'presupuesto_id', 'documentos.id',
                             'factura_id', 'documentos.id', 'ticket_id', 'tickets.id']),
      ('pedidos_citas', ARRAY['cliente_id', 'clientes.id', 'factura_id', 'documentos.id',
                              'ticket_id', 'tickets.id'])
    ) AS x (tabla, referencias)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS _qx_referencias_de_empresa ON public.%I', r.tabla);
    EXECUTE format('CREATE TRIGGER _qx_referencias_de_empresa BEFORE INSERT OR UPDATE ON public.%I'
                   ' FOR EACH ROW EXECUTE FUNCTION public._qx_referencias_de_empresa(%s)',
                   r.tabla, (SELECT string_agg(quote_literal(a), ', ') FROM unnest(r.referencias) a));
    EXECUTE format('DROP TRIGGER IF EXISTS _qx_un_cobro_taller ON public.%I', r.tabla);
    EXECUTE format('CREATE TRIGGER _qx_un_cobro_taller BEFORE INSERT OR UPDATE OF factura_id,'
                   ' ticket_id ON public.%I FOR EACH ROW EXECUTE FUNCTION'
                   ' public._qx_un_cobro_taller()', r.tabla);
  END LOOP;
END
$$;
