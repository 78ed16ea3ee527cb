-- Runs a stereo WAV file through one LXVST, VST 3 or LV2 plug-in inside
-- Ardour's own session engine (ardour7-lua, Dummy backend) and exports the
-- master bus as a float32 WAV file. Driven by render_in_ardour.sh.
--
-- arg: 1 plug-in type (LXVST, VST3 or LV2)  2 plug-in file (LXVST), bundle
--      (VST3) or URI (LV2)
--      3 input WAV (absolute)  4 output folder  5 rate  6 frames
--      7 scratch session folder  8.. INDEX=VALUE parameter settings, or
--      preset=LABEL to load one of the plug-in's presets (before the
--      settings)
-- Lines starting with "VR " are read by the test.

local function report (s)
	-- ardour7-lua's print() is buffered; a crash would lose the last lines
	io.stdout:write ("VR ", s, "\n")
	io.stdout:flush ()
end

local function fail (msg)
	report ("FAIL " .. msg)
	error (msg, 0)
end

local kind, plugin_id, in_wav, out_dir = arg[1], arg[2], arg[3], arg[4]
local rate, frames, session_dir = tonumber (arg[5]), tonumber (arg[6]), arg[7]
-- VST 3 parameters are set normalised; ours are their plain values.
local plugin_type = ({ LXVST = ARDOUR.PluginType.LXVST, VST3 = ARDOUR.PluginType.VST3,
                       LV2 = ARDOUR.PluginType.LV2 })[kind or ""]
if not (plugin_type and plugin_id and in_wav and out_dir and rate and frames and session_dir) then
	fail ("usage: render_session.lua LXVST|VST3|LV2 PLUGIN IN.wav OUT_DIR RATE FRAMES SESSION_DIR [INDEX=VALUE ...]")
end
local settings, preset_label = {}, nil
for i = 8, #arg do
	local index, value = string.match (arg[i], "^(%d+)=([-+0-9.eE]+)$")
	local label = string.match (arg[i], "^preset=(.+)$")
	if index then
		settings[#settings + 1] = { tonumber (index), tonumber (value) }
	elseif label then
		preset_label = label
	else
		fail ("bad parameter setting " .. arg[i])
	end
end

local block = tonumber (os.getenv ("VR_BLOCK") or "1024")
ARDOUR.config ():set_use_lxvst (true)
-- Ardour's default disk buffering never refills at low rates; keep a buffer
-- that always holds several read chunks.
ARDOUR.config ():set_buffering_preset (ARDOUR.BufferingPreset.Custom)
ARDOUR.config ():set_audio_playback_buffer_seconds (math.max (10, math.ceil (4 * 262144 / rate)))
if not AudioEngine:set_backend ("None (Dummy)", "", "") then fail ("no Dummy backend") end
if AudioEngine:set_buffer_size (block) ~= 0 then fail ("block size " .. block .. " refused") end

-- ardour7-lua cannot import audio: create an empty session, add the file as
-- two sources and one region to its XML, then load it again.
report ("STAGE create")
if not create_session (session_dir, "vr", rate) then fail ("cannot create a session at " .. rate .. " Hz") end
Session:save_state ("", false, false, false, false, false)
close_session ()

local state_path = session_dir .. "/vr.ardour"
local fh = io.open (state_path, "r") or fail ("cannot read " .. state_path)
local xml = fh:read ("a")
fh:close ()
local function attr (s)
	return (s:gsub ("&", "&amp;"):gsub ("<", "&lt;"):gsub (">", "&gt;"):gsub ('"', "&quot;"))
end
local ticks = Temporal.superclock_ticks_per_second ()
if (frames * ticks) % rate ~= 0 then fail ("length not representable in superclock ticks") end
local sources = ""
local region = string.format ('<Region name="vr-input" position="a0" length="a%d@a0" start="a0" whole-file="1" import="1" external="1" id="700000100" type="audio" channels="2"', frames * ticks // rate)
for c = 0, 1 do
	sources = sources .. string.format ('<Source name="%s" type="audio" flags="" id="%d" channel="%d" origin="%s"/>\n', attr (in_wav), 700000000 + c, c, attr (in_wav))
	region = region .. string.format (' source-%d="%d" master-source-%d="%d"', c, 700000000 + c, c, 700000000 + c)
end
local n1, n2
xml, n1 = xml:gsub ("<Sources/>", function () return "<Sources>\n" .. sources .. "</Sources>" end, 1)
xml, n2 = xml:gsub ("<Regions/>", function () return "<Regions>\n" .. region .. "/>\n</Regions>" end, 1)
if n1 ~= 1 or n2 ~= 1 then fail ("unexpected session file layout") end
fh = io.open (state_path, "w") or fail ("cannot write " .. state_path)
fh:write (xml)
fh:close ()

report ("STAGE load")
if not load_session (session_dir, "vr") then fail ("cannot load the session") end
report (string.format ("ENGINE rate=%d block=%d", Session:nominal_sample_rate (), Session:get_block_size ()))

local whole = ARDOUR.RegionFactory.region_by_id (PBD.ID ("700000100"))
if whole:isnil () then fail ("input region missing (unreadable " .. in_wav .. "?)") end

-- the plug-in, among those Ardour discovered (VST: from the scanner's cache)
local info = nil
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	-- a VST 3 entry's path is the bundle's binary inside it
	local inside = kind == "VST3" and string.sub (p.path, 1, #plugin_id) == plugin_id
	if p.type == plugin_type and (p.path == plugin_id or p.unique_id == plugin_id or inside) then info = p end
end
if not info then fail ("Ardour did not discover " .. plugin_id) end
report (string.format ('PLUGIN name="%s" id=%s', info.name, info.unique_id))

report ("STAGE instantiate")
local proc = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, plugin_type, "")
if proc:isnil () then fail ("cannot instantiate " .. plugin_id) end

local tracks = Session:new_audio_track (2, 2, nil, 1, "VR", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
if tracks:size () ~= 1 then fail ("cannot create a track") end
local track = tracks:front ()
track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
local r = ARDOUR.RegionFactory.clone_region (whole, true, false)
local ar = r:to_audioregion ()
ar:set_fade_in_active (false)
ar:set_fade_out_active (false)
ar:set_envelope_active (false)
track:playlist ():add_region (r, Temporal.timepos_t (0), 1, false)
Session:cfg ():set_use_region_fades (false)
Session:cfg ():set_use_transport_fades (false)
Session:cfg ():set_use_monitor_fades (false)

report ("STAGE insert")
if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot insert the plug-in") end
-- L to L and R to R at unity: no panning on the track or the master bus
track:panner_shell ():set_bypassed (true)
Session:master_out ():panner_shell ():set_bypassed (true)
local insert = proc:to_insert ()
report (string.format ("INSERT instances=%d in=%d out=%d", insert:get_count (), proc:input_streams ():n_audio (), proc:output_streams ():n_audio ()))

-- the presets Ardour lists for the plug-in (its preset menus), and the one
-- asked for, loaded into every instance
local plugin = insert:plugin (0)
for p in plugin:get_info ():get_presets (false):iter () do
	report (string.format ('PRESET label="%s" uri=%s user=%s', p.label, p.uri, tostring (p.user)))
end
if preset_label then
	for i = 0, insert:get_count () - 1 do
		local instance = insert:plugin (i)
		local record = instance:preset_by_label (preset_label)
		if not record then fail ("Ardour lists no preset " .. preset_label) end
		if not instance:load_preset (record) then fail ("Ardour could not load preset " .. preset_label) end
	end
	report ("PRESET loaded " .. preset_label)
end
for _, s in ipairs (settings) do
	if not ARDOUR.LuaAPI.set_processor_param (proc, s[1], s[2]) then fail ("Ardour refused parameter " .. s[1] .. " = " .. s[2]) end
end
-- the controls' values as Ardour holds them (LV2 counts audio ports too)
for i = 0, plugin:parameter_count () - 1 do
	if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
		report (string.format ("PARAM %d %.9g", i, ARDOUR.LuaAPI.get_processor_param (proc, i, false)))
	end
end

report ("STAGE export")
local preset = os.getenv ("VR_EXPORT_PRESET") or fail ("VR_EXPORT_PRESET not set")
local ex = Session:simple_export ()
if not ex:set_preset (preset) then fail ("export preset " .. preset .. " not found") end
ex:set_folder (out_dir)
ex:set_name ("vr-render")
ex:set_range (0, frames)
report (string.format ("EXPORT frames=%d preroll_seconds=%g latency_preroll=%d", frames, ARDOUR.config ():get_export_preroll (), Session:worst_latency_preroll ()))
if not ex:run_export () then fail ("export failed") end

report ("RESULT OK")
close_session ()
