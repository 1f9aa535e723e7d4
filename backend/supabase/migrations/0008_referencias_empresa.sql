-- Rows of one company never point at another's. Row security keeps each account inside
-- its company's rows, but a reference is just a value: without these checks an account
-- could write a document whose client, a ticket whose invoice or a closing whose shift
-- is another company's row, or an employee row whose id is another person's account
-- (which would attach that account to its company at its next sign-in).
--
-- * empleados: a row whose id is an account (auth.users) is written only by that
--   account itself (42501); other employees get ids that are no account's. Callers that
--   bypass row security (service_role, the owner) register companies and may.
-- * every reference of the schema's tables to another company table's row (listed
--   below, from backend/schema.sql) must name a row of the same company, or a row that
--   does not exist (these columns carry no foreign key: the row may have been deleted);
--   otherwise 23503.
-- The checks run as their owner, so that another company's row is seen even though the
-- caller's row security hides it.

CREATE OR REPLACE FUNCTION public._qx_sin_cuenta_ajena()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.id IS NOT DISTINCT FROM OLD.id THEN
    RETURN NEW;
  END IF;
  IF NEW.id IS DISTINCT FROM auth.uid()
     AND EXISTS (SELECT 1 FROM auth.users u WHERE u.id = NEW.id)
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'Un empleado con cuenta solo lo da de alta su propia cuenta'
      USING ERRCODE = '42501', DETAIL = format('empleado %s', NEW.id);
  END IF;
  RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS _qx_sin_cuenta_ajena ON public.empleados;
CREATE TRIGGER _qx_sin_cuenta_ajena
  BEFORE INSERT OR UPDATE OF id ON public.empleados
  FOR EACH ROW EXECUTE FUNCTION public._qx_sin_cuenta_ajena();

-- The trigger's arguments come in pairs: the row's column, and "table.column" that it
-- names (the same column may be listed twice, for two kinds of target).
CREATE OR REPLACE FUNCTION public._qx_referencias_de_empresa()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_nuevo jsonb := to_jsonb(NEW);
  v_antes jsonb;
  v_valor text;
  v_tabla text;
  v_columna text;
  v_ajena boolean;
  i integer := 0;
BEGIN
  IF TG_OP = 'UPDATE' THEN
    v_antes := to_jsonb(OLD);
  END IF;
  WHILE i + 1 < TG_NARGS LOOP
    v_valor := v_nuevo ->> TG_ARGV[i];
    v_tabla := split_part(TG_ARGV[i + 1], '.', 1);
    v_columna := split_part(TG_ARGV[i + 1], '.', 2);
    i := i + 2;
    CONTINUE WHEN coalesce(v_valor, '') = '';
    -- An unchanged reference of a row that stays in its company was checked when written.
    CONTINUE WHEN TG_OP = 'UPDATE' AND v_antes ->> TG_ARGV[i - 2] IS NOT DISTINCT FROM v_valor
                  AND OLD.empresa_id IS NOT DISTINCT FROM NEW.empresa_id;
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM public.%I t WHERE t.%I::text = $1'
                   ' AND t.empresa_id IS DISTINCT FROM $2)', v_tabla, v_columna)
      INTO v_ajena USING v_valor, NEW.empresa_id;
    IF v_ajena THEN
      RAISE EXCEPTION 'La referencia apunta a una fila de otra empresa'
        USING ERRCODE = '23503', DETAIL = format('%s.%s -> %s', TG_TABLE_NAME, TG_ARGV[i - 2], TG_ARGV[i - 1]);
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_sin_cuenta_ajena() FROM PUBLIC, anon, authenticated;
REVOKE ALL ON FUNCTION public._qx_referencias_de_empresa() FROM PUBLIC, anon, authenticated;

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('documentos', ARRAY['cliente_id', 'clientes.id', 'documento_origen_id', 'documentos.id']),
      ('tickets', ARRAY['cliente_id', 'clientes.id', 'ticket_rectificado_id', 'tickets.id',
                        'factura_id', 'documentos.id', 'caja_id', 'cajas.caja_session_id',
                        'caja_id', 'cierres.caja_id']),
      ('cierres', ARRAY['caja_id', 'cajas.caja_session_id', 'caja_id', 'cierres.caja_id']),
      ('cajas', ARRAY['operador_uid', 'empleados.id']),
      ('productos', ARRAY['familia_id', 'familias.id']),
      ('reparaciones', ARRAY['cliente_id', 'clientes.id', 'presupuesto_id', 'documentos.id',
                             'factura_id', 'documentos.id']),
      ('pedidos_citas', ARRAY['cliente_id', 'clientes.id', 'factura_id', 'documentos.id']),
      ('presupuestos_capitulados', ARRAY['cliente_id', 'clientes.id']),
      ('fichajes', ARRAY['empleado_id', 'empleados.id']),
      ('stock_movimientos', ARRAY['producto_id', 'productos.id']),
      ('verifactu_envios_log', ARRAY['documento_id', 'documentos.id', 'documento_id', 'tickets.id']),
      ('tickets_comandero', ARRAY['destino_id', 'dispositivos.id'])
    ) AS x (tabla, referencias)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS _qx_referencias_de_empresa ON public.%I', r.tabla);
    EXECUTE format('CREATE TRIGGER _qx_referencias_de_empresa BEFORE INSERT OR UPDATE ON public.%I'
                   ' FOR EACH ROW EXECUTE FUNCTION public._qx_referencias_de_empresa(%s)',
                   r.tabla, (SELECT string_agg(quote_literal(a), ', ') FROM unnest(r.referencias) a));
  END LOOP;
END
$$;
