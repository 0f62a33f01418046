-- What the Ardour tests do inside ardour7-lua, Ardour's headless session interpreter. Each test writes
-- a short script that loads this file and calls these functions; any failure raises an error, which
-- makes ardour7-lua print it and end with a non-zero status.

local function start_engine ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (not backend:isnil (), "no Dummy backend")
end

function make_session (folder, name)
	start_engine ()
	assert (create_session (folder, name, 48000), "could not create the session")
	assert (Session:nominal_sample_rate () == 48000, "the session does not run at 48 kHz")
end

function reopen_session (folder, name)
	start_engine ()
	assert (load_session (folder, name), "could not load the session")
end

function save_session ()
	assert (Session:save_state ("", false, false, false, false, false) == 0, "could not save the session")
end

-- Lets the engine run the plug-in for a while, so that it takes in what was set.
function run_engine (seconds)
	ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
end

local function plugin_type (format)
	return format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
end

-- A track connected to the master bus, with the plug-in as its first processor: an instrument track
-- playing MIDI into the synthesizer, or a stereo audio track through the effect. Ardour connects a
-- new track from a background thread, so a session saved at once could lack the connection.
function add_plugin_track (kind, plugin, format)
	local track
	if kind == "instrument" then
		local info = ARDOUR.LuaAPI.new_plugin_info (plugin, plugin_type (format))
		assert (not info:isnil (), "Ardour does not know the plug-in " .. plugin)
		track = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
			ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "played",
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
	else
		track = Session:new_audio_track (2, 2, nil, 1, "played", ARDOUR.PresentationInfo.max_order,
			ARDOUR.TrackMode.Normal, true, false):front ()
		local effect = ARDOUR.LuaAPI.new_plugin (Session, plugin, plugin_type (format), "")
		assert (not effect:isnil (), "Ardour does not know the plug-in " .. plugin)
		assert (track:to_route ():add_processor_by_index (effect, 0, nil, true) == 0, "could not insert the effect")
	end
	assert (not track:nth_plugin (0):isnil (), "the track has no plug-in")

	local output, master = track:output (), Session:master_out ():input ()
	ARDOUR.LuaAPI.usleep (200000) -- the automatic connection, if it comes, comes first
	output:disconnect_all (nil)
	for channel = 0, 1 do
		local port, master_port = output:audio (channel), master:audio (channel):name ()
		assert (port:connect (master_port) == 0, "could not connect to the master bus")
		assert (port:connected_to (master_port), "the track is not connected to the master bus")
	end
	return track
end

function played_track ()
	local track = Session:route_by_name ("played")
	assert (not track:isnil (), "no track named played")
	return track
end

-- The plug-in's control for a parameter: LV2 plug-ins by JUCE describe each parameter as a property
-- named by its URI; VST3 parameters are numbered and carry the parameter's name.
local function control_of (insert, format, uri, id, name)
	local automatable = insert:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if format == "LV2" and control:name () == "property-" .. uri .. ":" .. id then
			return control
		end
		if format == "VST3" and parameter:type () == ARDOUR.AutomationType.PluginAutomation
			and insert:plugin (0):parameter_label (parameter:id ()) == name then
			return control
		end
	end
	error ("the plug-in has no parameter " .. id)
end

-- Sets a parameter as its control in Ardour's editor does: LV2 controls take the plain value, VST3
-- controls the normalised one.
function set_parameter (format, uri, id, name, plain, normalised)
	local insert = played_track ():nth_plugin (0):to_insert ()
	local control = control_of (insert, format, uri, id, name)
	control:set_value (format == "LV2" and plain or normalised, PBD.GroupControlDisposition.NoGroup)
end

function choose_preset (label)
	local plugin = played_track ():nth_plugin (0):to_insert ():plugin (0)
	local preset = plugin:preset_by_label (label)
	assert (preset, "Ardour lists no preset " .. label)
	assert (plugin:load_preset (preset), "could not load the preset " .. label)
	-- A VST3 plug-in gets the program change with its next block: settings made before then would
	-- be overwritten by the program.
	run_engine (0.3)
end

-- points: { { sample, plain, normalised }, ... }
function automate (format, uri, id, name, points)
	local insert = played_track ():nth_plugin (0):to_insert ()
	local control = control_of (insert, format, uri, id, name)
	local list = control:alist ()
	for _, point in ipairs (points) do
		list:add (Temporal.timepos_t (point[1]), format == "LV2" and point[2] or point[3], false, false)
	end
	control:set_automation_state (ARDOUR.AutoState.Play)
	assert (list:events ():size () >= #points, "the automation lane holds fewer points than written")
end
