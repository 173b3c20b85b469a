"""Where the widgets of the program's default 1200 x 800 window are, for the
tests and tools that drive the real program with xdotool."""

# Window positions (x, y) and regions (x, y, width, height) in the 1200 x 800
# window. They follow from src/app/gui.cpp with ImGui's default style (8 px
# window padding, 4 px item spacing, 13 px font): header 8..21, drop zone
# (8, 29)-(1192, 229) with Browse 80 x 30 centred 130 px below its top, tab
# buttons 200 x 40 at y 257, the 300 px tab panel at y 309..609, the result
# line two spacings below it. Checked against a screenshot of the program.
BROWSE = (600, 174)
# Nothing above Browse ever changes, left of the icon in the zone's right end.
HEADER_AND_ZONE_TOP = (0, 0, 990, 150)
HASH_TAB = (108, 277)
SIGNATURE_TAB = (316, 277)
# Hash tab: the field is the second item after the check boxes; the button
# row lies 250 px below the panel's top.
HASH_FIELD = (500, 419)
HASH_FIELD_TEXT = (16, 410, 450, 20)
HASH_FIELD_BEYOND_64 = (480, 410, 640, 20)
VERIFY_HASH = (83, 576)
EXIT_HASH = (248, 576)
# Hash tab with a checksum list as the source: the "Checksum list" round
# button at the right end of the tab's first line (text 313..326), then three
# path rows of 19 px frames 4 px apart from y 334, the fields from x 194 to
# the panel's edge. When a signature lies beside the list and its field is
# empty, a row with "Use it" (button 268..318 x 403..421, drawn in
# SMALL_BUTTON_BLUE) stands under them, and the list's line for the file under
# that; without that row the line's text stands at 408..420.
LIST_SOURCE = (1130, 320)
LIST_FIELD = (700, 343)
LIST_KEY_FIELD = (700, 366)
LIST_SIGNATURE_FIELD = (700, 389)
USE_IT = (293, 412)
USE_IT_BUTTON = (270, 404, 46, 16)
LIST_LINE = (8, 407, 1180, 13)
# Signature tab: the two path fields under their labels, then the button row.
PUBLIC_KEY_FIELD = (600, 345)
SIGNATURE_FIELD = (600, 395)
VERIFY_SIGNATURE = (98, 434)
EXIT_SIGNATURE = (278, 434)
# Result line (text 621..634) and, below the panel and left of the icon,
# where the File Information block is drawn.
RESULT_LINE = (8, 617, 950, 20)
# The line under it (text 641..652): the digest, the signer, or what to do.
DETAIL_LINE = (8, 639, 1184, 15)
# The lines under it stand one text line (13 px) apart, with no spacing.
DETAIL_LINE_STEP = 13
BELOW_PANEL = (8, 613, 960, 180)
# The tab panel's fill, (40, 50, 65), where nothing is drawn on it.
PANEL = (40, 50, 65)
# The File Information block's Name line: the result line and the line under
# it (a selection says what to do next), the separator and the block's title
# above it.
NAME_LINE = (8, 685, 700, 17)
# Under the digest field, where its messages stand ("This line is for ...").
FIELD_MESSAGES = (8, 434, 1180, 40)
# The icon's 200 x 200 square: the drop zone's right end.
ICON_SQUARE = (1192 - 200, 29, 200, 200)

# Colours as 8-bit RGB, from the ImVec4 values in src/app/gui.cpp.
# The result line: green for success, red for a mismatch or an invalid
# signature, amber for everything else.
GREEN = (51, 217, 51)    # (0.2, 0.85, 0.2)
RED = (230, 51, 51)      # (0.9, 0.2, 0.2)
AMBER = (230, 179, 51)   # (0.9, 0.7, 0.2)
# The digest field's warnings, (1.0, 0.6, 0.2).
WARNING_ORANGE = (255, 153, 51)
# The Browse button at rest, (0.2, 0.8, 0.2): close to GREEN, so a count of
# GREEN needs a tolerance under 13 to tell the two apart.
BROWSE_GREEN = (51, 204, 51)
# Small buttons in a panel (Browse beside a path, "Use it"): ImGui's button
# blue, (0.26, 0.59, 0.98) at 40 %, over the panel's (40, 50, 65).
SMALL_BUTTON_BLUE = (50, 90, 139)
# Where the Browse button is drawn, to see that the first frames are there.
BROWSE_BUTTON = (560, 159, 80, 30)
