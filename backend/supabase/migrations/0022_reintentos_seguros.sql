-- The numbering and till procedures made safe to call again, with the same contracts as
-- the embedded engine's (sqlite_rpc_numeracion.cpp, sqlite_rpc_cocina.cpp). A call
-- whose answer was lost (the work done, the answer never arrived) is repeated with the
-- same key and does nothing a second time:
--   consumir_numero(p_empresa_id, p_tipo, p_clave)
--   consumir_numero_serie(p_serie_id, p_clave)
--       with p_clave (the id of the record the number is for), the first call takes the
--       next number and keeps it against that key (numeros_reservados); every later
--       call with the same key and counter answers that number again and takes none.
--       Without p_clave, as before: every call takes a number.
--   incrementar_caja(p_empresa_id, p_total, p_metodo, p_ticket_id)
--       with p_ticket_id, the ticket's amount is added to the till once (caja_tickets,
--       written in the same transaction); a repeated call answers the till row as it
--       stands. Without p_ticket_id, as before: every call adds.
-- The company checks stay as they were (42501 for another company's counter, series or
-- till). The old signatures are dropped: a call without the key reaches the new ones
-- through the key's default. Safe to run again.

CREATE TABLE IF NOT EXISTS public.numeros_reservados (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES public.empresas (id) ON DELETE CASCADE,
  contador text NOT NULL,
  clave uuid NOT NULL,
  numero integer NOT NULL,
  created_at timestamptz DEFAULT now(),
  CONSTRAINT numeros_reservados_clave_key UNIQUE (empresa_id, contador, clave)
);

CREATE TABLE IF NOT EXISTS public.caja_tickets (
  id uuid DEFAULT gen_random_uuid() PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES public.empresas (id) ON DELETE CASCADE,
  ticket_id uuid NOT NULL,
  total double precision,
  metodo text,
  created_at timestamptz DEFAULT now(),
  CONSTRAINT caja_tickets_ticket_key UNIQUE (empresa_id, ticket_id)
);

-- Both tables get the access rule of every table (0001_acceso.sql): readable by their
-- company, written only by the procedures below.
SELECT public._qx_regla_de_acceso(t) FROM unnest(ARRAY['numeros_reservados', 'caja_tickets']) t;

DROP FUNCTION IF EXISTS public.consumir_numero(uuid, text);
DROP FUNCTION IF EXISTS public.consumir_numero_serie(uuid);
DROP FUNCTION IF EXISTS public.incrementar_caja(uuid, double precision, text);

CREATE OR REPLACE FUNCTION public.consumir_numero(
  p_empresa_id uuid DEFAULT NULL, p_tipo text DEFAULT NULL, p_clave uuid DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_ultimo integer;
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_tipo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_tipo' USING ERRCODE = '23502';
  END IF;
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'No se pueden consumir números de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;

  IF p_clave IS NOT NULL THEN
    -- The key is reserved first: a second call with it waits here for the first one's
    -- transaction and then finds its number.
    INSERT INTO public.numeros_reservados (empresa_id, contador, clave, numero)
    VALUES (p_empresa_id, p_tipo, p_clave, 0)
    ON CONFLICT (empresa_id, contador, clave) DO NOTHING;
    IF NOT FOUND THEN
      SELECT n.numero INTO v_ultimo FROM public.numeros_reservados n
       WHERE n.empresa_id = p_empresa_id AND n.contador = p_tipo AND n.clave = p_clave;
      RETURN v_ultimo;
    END IF;
  END IF;

  -- One statement: the first call of a code creates its counter at 1, later ones
  -- raise it under the row's lock, so concurrent calls never get the same value.
  INSERT INTO public.contadores AS c (empresa_id, tipo, ultimo)
  VALUES (p_empresa_id, p_tipo, 1)
  ON CONFLICT (empresa_id, tipo) DO UPDATE SET ultimo = c.ultimo + 1
  RETURNING c.ultimo INTO v_ultimo;

  IF p_clave IS NOT NULL THEN
    UPDATE public.numeros_reservados SET numero = v_ultimo
     WHERE empresa_id = p_empresa_id AND contador = p_tipo AND clave = p_clave;
  END IF;
  RETURN v_ultimo;
END
$$;

CREATE OR REPLACE FUNCTION public.consumir_numero_serie(
  p_serie_id uuid DEFAULT NULL, p_clave uuid DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid;
  v_numero integer;
  v_reservado integer;
BEGIN
  IF p_serie_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_serie_id' USING ERRCODE = '23502';
  END IF;

  -- The row stays locked until the end of the call; a concurrent call waits here and
  -- then reads the number (or the reservation) this one leaves.
  SELECT s.empresa_id, s.siguiente_numero INTO v_empresa, v_numero
    FROM public.series s
   WHERE s.id = p_serie_id
     FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Serie no encontrada' USING ERRCODE = 'P0001';
  END IF;
  IF v_empresa IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'La serie es de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('serie %s', p_serie_id);
  END IF;

  IF p_clave IS NOT NULL THEN
    SELECT n.numero INTO v_reservado FROM public.numeros_reservados n
     WHERE n.empresa_id = v_empresa AND n.contador = 'serie:' || p_serie_id::text
       AND n.clave = p_clave;
    IF FOUND THEN
      RETURN v_reservado;
    END IF;
  END IF;

  -- A series without a next number starts at 1.
  v_numero := coalesce(v_numero, 1);
  UPDATE public.series SET siguiente_numero = v_numero + 1 WHERE id = p_serie_id;
  IF p_clave IS NOT NULL THEN
    INSERT INTO public.numeros_reservados (empresa_id, contador, clave, numero)
    VALUES (v_empresa, 'serie:' || p_serie_id::text, p_clave, v_numero);
  END IF;
  RETURN v_numero;
END
$$;

CREATE OR REPLACE FUNCTION public.incrementar_caja(
  p_empresa_id uuid DEFAULT NULL, p_total double precision DEFAULT NULL,
  p_metodo text DEFAULT NULL, p_ticket_id uuid DEFAULT NULL)
RETURNS public.cajas
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_caja public.cajas;
  v_totales jsonb;
  v_tickets jsonb;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF p_total IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_total' USING ERRCODE = '23502';
  END IF;
  IF p_metodo IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_metodo' USING ERRCODE = '23502';
  END IF;
  INSERT INTO public.cajas (empresa_id, abierta) VALUES (p_empresa_id, false)
    ON CONFLICT (empresa_id) DO NOTHING;
  SELECT * INTO v_caja FROM public.cajas WHERE empresa_id = p_empresa_id FOR UPDATE;
  -- Under the till's lock: a ticket already added leaves the till as it stands.
  IF p_ticket_id IS NOT NULL THEN
    INSERT INTO public.caja_tickets (empresa_id, ticket_id, total, metodo)
    VALUES (p_empresa_id, p_ticket_id, p_total, p_metodo)
    ON CONFLICT (empresa_id, ticket_id) DO NOTHING;
    IF NOT FOUND THEN
      RETURN v_caja;
    END IF;
  END IF;
  v_totales := CASE WHEN jsonb_typeof(v_caja.totales_por_metodo) = 'object' THEN v_caja.totales_por_metodo
                    ELSE '{}'::jsonb END;
  v_tickets := CASE WHEN jsonb_typeof(v_caja.tickets_por_metodo) = 'object' THEN v_caja.tickets_por_metodo
                    ELSE '{}'::jsonb END;
  v_totales := jsonb_set(v_totales, ARRAY[p_metodo], to_jsonb(
                 CASE WHEN jsonb_typeof(v_totales -> p_metodo) = 'number' THEN (v_totales ->> p_metodo)::float8
                      ELSE 0 END + p_total));
  v_tickets := jsonb_set(v_tickets, ARRAY[p_metodo], to_jsonb(
                 CASE WHEN jsonb_typeof(v_tickets -> p_metodo) = 'number' THEN (v_tickets ->> p_metodo)::float8::bigint
                      ELSE 0 END + 1));
  UPDATE public.cajas
     SET total_ventas = coalesce(total_ventas, 0) + p_total,
         num_tickets = coalesce(num_tickets, 0) + 1,
         totales_por_metodo = v_totales,
         tickets_por_metodo = v_tickets
   WHERE id = v_caja.id
   RETURNING * INTO v_caja;
  RETURN v_caja;
END
$$;

REVOKE ALL ON FUNCTION public.consumir_numero(uuid, text, uuid) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.consumir_numero_serie(uuid, uuid) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.incrementar_caja(uuid, double precision, text, uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.consumir_numero(uuid, text, uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.consumir_numero_serie(uuid, uuid) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.incrementar_caja(uuid, double precision, text, uuid)
  TO authenticated, service_role;
