#!/usr/bin/env bash
# The running application keeps the sound server's input sensible: at start it unmutes the chosen
# microphone and turns it up to full volume; a new (USB) input becomes the default input, unmuted at
# full volume, even though the user once picked the built-in one; when it goes, the previous
# microphone is the default again.
set -u
. "$(dirname "$0")/lib.sh"
e2e_require_session
e2e_fresh_home

mic=$(pactl get-default-source)
modules=()
cleanup() {
    for ((i = ${#modules[@]} - 1; i >= 0; i--)); do pactl unload-module "${modules[i]}" >/dev/null 2>&1; done
    pactl set-source-mute "$mic" 0 >/dev/null 2>&1
    pactl set-source-volume "$mic" 100% >/dev/null 2>&1
    pactl set-default-source "$mic" >/dev/null 2>&1
}
trap cleanup EXIT

full_and_unmuted() {
    pactl get-source-mute "$1" | grep -q 'no$' && pactl get-source-volume "$1" | grep -q ' 100% '
}
default_is() { [ "$(pactl get-default-source)" = "$1" ]; }

# The user once picked the built-in microphone (the setting the status menu's pick writes).
mic_description=$(pactl list sources | awk -v name="$mic" '
    $1 == "Name:" { found = ($2 == name) }
    found && $1 == "Description:" { sub(/^[ \t]*Description: /, ""); print; exit }')
mkdir -p "$XDG_CONFIG_HOME/Ordella"
printf '[General]\nuserSelectedMicDeviceName=%s\n' "$mic_description" >"$XDG_CONFIG_HOME/Ordella/Ordella.conf"

# Muted and turned down before the application starts.
pactl set-source-mute "$mic" 1
pactl set-source-volume "$mic" 25%
e2e_start_app
check "the microphone is unmuted at full volume after start" wait_for 15 full_and_unmuted "$mic"
check "it stays the default input" default_is "$mic"

# A USB microphone appears: its own null sink feeding a remapped source that says it sits on USB.
modules+=("$(pactl load-module module-null-sink sink_name=e2e_usb_feed channels=1 channel_map=mono rate=48000)")
modules+=("$(pactl load-module module-remap-source source_name=e2e_usb master=e2e_usb_feed.monitor channels=1 \
    channel_map=mono master_channel_map=mono "source_properties='device.bus=usb device.description=E2E_USB_Mic'")")
check "the new input becomes the default" wait_for 10 default_is e2e_usb
check "the new input is unmuted at full volume" wait_for 10 full_and_unmuted e2e_usb
log="$XDG_DATA_HOME/Ordella/logs/app_log.txt"
check "the log names the choice" grep -q 'selectOptimalInputDevice() - recentestExternalMic: E2E_USB_Mic (USB)' "$log"
check "the user's pick is still the one stored" \
    grep -qxF "userSelectedMicDeviceName=$mic_description" "$XDG_CONFIG_HOME/Ordella/Ordella.conf"

# It goes away again.
pactl unload-module "${modules[1]}"
unset 'modules[1]'
check "the previous microphone is the default again" wait_for 10 default_is "$mic"
e2e_finish
