-- The tracking page's attempts counted per caller's address as well as per link (0073).
--
-- * The address is the one the hosted service's edge reports in the request's headers
--   (cf-connecting-ip, else x-real-ip, else the first of x-forwarded-for); an IPv6
--   address counts by its /64 network, which one connection usually holds whole. A call
--   without one (a direct connection to the database) counts per link only.
-- * Ten wrong phones from one address within a quarter of an hour, whatever the links,
--   lock the address for one minute; each further lock doubles, up to an hour; a day
--   without wrong phones starts again from one minute. A right phone does not clear the
--   address's count: a stranger cannot wipe it by checking a record of its own.
-- * So a stranger who knows a customer's link gets three wrong phones (a one-minute lock
--   of the link) before each lock of its own address, which grows faster than the
--   link's: the customer is locked out for minutes, and ever more rarely.
-- * While the address or the link is locked every answer says so, with the longer of
--   the two in "bloqueado_segundos".
-- * Counts of addresses are kept in seguimiento_intentos as "ip:<address>". With the
--   counts of ids that are no record's, only the latest qx_intentos_sin_registro (500)
--   are kept, and all are dropped after a day without tries: anon still cannot grow the
--   table past about 600 rows plus the records, however many calls and addresses it uses.

-- The caller's address as "ip:<address>", or null.
CREATE OR REPLACE FUNCTION public._qx_direccion_llamante()
RETURNS text
LANGUAGE plpgsql
STABLE
SET search_path = ''
AS $$
DECLARE
  v_cabeceras jsonb;
  v_ip inet;
BEGIN
  BEGIN
    v_cabeceras := nullif(current_setting('request.headers', true), '')::jsonb;
    v_ip := btrim(coalesce(v_cabeceras ->> 'cf-connecting-ip', v_cabeceras ->> 'x-real-ip',
                           split_part(v_cabeceras ->> 'x-forwarded-for', ',', 1)))::inet;
  EXCEPTION WHEN others THEN
    RETURN NULL;
  END;
  IF v_ip IS NULL THEN
    RETURN NULL;
  END IF;
  IF family(v_ip) = 6 THEN
    RETURN 'ip:' || host(network(set_masklen(v_ip, 64))) || '/64';
  END IF;
  RETURN 'ip:' || host(v_ip);
END
$$;
REVOKE ALL ON FUNCTION public._qx_direccion_llamante() FROM PUBLIC, anon, authenticated;

-- One more wrong phone on the count `p_fila`: within `p_ventana` of the last one it adds
-- up, and at `p_tope` the key is locked for a minute, doubling with each lock up to
-- `p_maximo`. A day without wrong phones starts the locks again from one minute.
CREATE OR REPLACE FUNCTION public._qx_contar_fallo_seguimiento(
  p_fila public.seguimiento_intentos, p_ventana interval, p_tope integer, p_maximo interval)
RETURNS void
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
BEGIN
  IF p_fila.ultimo_fallo IS NULL OR p_fila.ultimo_fallo < now() - interval '1 day' THEN
    p_fila.bloqueos := 0;
  END IF;
  IF p_fila.ultimo_fallo IS NULL OR p_fila.ultimo_fallo < now() - p_ventana
     OR p_fila.bloqueado_hasta IS NOT NULL THEN
    p_fila.fallos := 0;
  END IF;
  p_fila.fallos := p_fila.fallos + 1;
  IF p_fila.fallos >= p_tope THEN
    UPDATE public.seguimiento_intentos
       SET fallos = 0, ultimo_fallo = now(), bloqueos = p_fila.bloqueos + 1,
           bloqueado_hasta = now() + least(interval '1 minute' * power(2, least(p_fila.bloqueos, 20)),
                                           p_maximo)
     WHERE clave = p_fila.clave;
  ELSE
    UPDATE public.seguimiento_intentos
       SET fallos = p_fila.fallos, ultimo_fallo = now(), bloqueado_hasta = NULL,
           bloqueos = p_fila.bloqueos
     WHERE clave = p_fila.clave;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public._qx_contar_fallo_seguimiento(public.seguimiento_intentos, interval,
  integer, interval) FROM PUBLIC, anon, authenticated;

CREATE OR REPLACE FUNCTION public._qx_comprobar_telefono_seguimiento(p_id text, p_telefono text)
RETURNS text
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_intentos_sin_registro constant integer := 500;
  qx_uuid constant text := '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
  v_tecleado text := public._qx_telefono_comparable(p_telefono);
  v_direccion text := public._qx_direccion_llamante();
  v_id uuid;
  v_clave text;
  v_guardado text;
  v_tipo text;
  v_intentos public.seguimiento_intentos;
  v_desde public.seguimiento_intentos;
BEGIN
  IF v_tecleado = '' OR p_id IS NULL OR p_id !~* qx_uuid THEN
    RETURN NULL;
  END IF;
  v_id := p_id::uuid;
  v_clave := v_id::text;
  -- The address first, then the link: every call takes the two locks in that order.
  IF v_direccion IS NOT NULL THEN
    INSERT INTO public.seguimiento_intentos (clave) VALUES (v_direccion)
      ON CONFLICT (clave) DO NOTHING;
    SELECT * INTO v_desde FROM public.seguimiento_intentos WHERE clave = v_direccion FOR UPDATE;
    IF v_desde.bloqueado_hasta IS NOT NULL AND v_desde.bloqueado_hasta > now() THEN
      RETURN NULL;
    END IF;
  END IF;
  INSERT INTO public.seguimiento_intentos (clave) VALUES (v_clave) ON CONFLICT (clave) DO NOTHING;
  SELECT * INTO v_intentos FROM public.seguimiento_intentos WHERE clave = v_clave FOR UPDATE;
  IF v_intentos.bloqueado_hasta IS NOT NULL AND v_intentos.bloqueado_hasta > now() THEN
    RETURN NULL;
  END IF;

  SELECT 'reparacion', r.cliente_telefono INTO v_tipo, v_guardado
    FROM public.reparaciones r WHERE r.id = v_id;
  IF v_tipo IS NULL THEN
    SELECT 'pedido', p.cliente_telefono INTO v_tipo, v_guardado
      FROM public.pedidos_citas p WHERE p.id = v_id;
  END IF;

  IF v_tipo IS NOT NULL AND public._qx_telefono_comparable(v_guardado) = v_tecleado THEN
    DELETE FROM public.seguimiento_intentos WHERE clave = v_clave;
    RETURN v_tipo;
  END IF;

  PERFORM public._qx_contar_fallo_seguimiento(v_intentos, interval '15 minutes', 3,
                                              interval '30 minutes');
  IF v_direccion IS NOT NULL THEN
    PERFORM public._qx_contar_fallo_seguimiento(v_desde, interval '15 minutes', 10,
                                                interval '1 hour');
  END IF;

  -- Once the table holds a hundred rows more than qx_intentos_sin_registro: counts
  -- nobody added to for a day are dropped and, of the counts that are no record's
  -- (addresses, and ids of no repair or order), only the latest qx_intentos_sin_registro
  -- are kept.
  IF (SELECT count(*) FROM public.seguimiento_intentos) > qx_intentos_sin_registro + 100 THEN
    DELETE FROM public.seguimiento_intentos
     WHERE ultimo_fallo < now() - interval '1 day'
       AND (bloqueado_hasta IS NULL OR bloqueado_hasta < now());
    DELETE FROM public.seguimiento_intentos i
     WHERE i.clave IN (
       SELECT s.clave FROM public.seguimiento_intentos s
        WHERE NOT EXISTS (SELECT 1 FROM public.reparaciones r
                           WHERE r.id = CASE WHEN s.clave ~ qx_uuid THEN s.clave::uuid END)
          AND NOT EXISTS (SELECT 1 FROM public.pedidos_citas p
                           WHERE p.id = CASE WHEN s.clave ~ qx_uuid THEN s.clave::uuid END)
        ORDER BY s.ultimo_fallo DESC NULLS FIRST
       OFFSET qx_intentos_sin_registro);
  END IF;
  RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION public._qx_comprobar_telefono_seguimiento(text, text)
  FROM PUBLIC, anon, authenticated;

-- The seconds the id or the caller's address stays locked (the longer), or null.
CREATE OR REPLACE FUNCTION public._qx_bloqueo_seguimiento(p_id text)
RETURNS integer
LANGUAGE sql
STABLE
SET search_path = ''
AS $$
  SELECT max(ceil(extract(epoch FROM i.bloqueado_hasta - now())))::integer
    FROM public.seguimiento_intentos i
   WHERE i.bloqueado_hasta > now()
     AND (i.clave = CASE WHEN p_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                         THEN p_id::uuid::text END
          OR i.clave = public._qx_direccion_llamante())
$$;
REVOKE ALL ON FUNCTION public._qx_bloqueo_seguimiento(text) FROM PUBLIC, anon, authenticated;
