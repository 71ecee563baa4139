# Who and what the game is, written once for every package: the Linux
# install and Debian package (install.cmake) and the Windows program, zip
# and installer (windows/windows.cmake). The version is the CMake project's.
set(V3_APP_ID io.github.vantora3.vantora3)
set(V3_PRODUCT_NAME Vantora3)
set(V3_PUBLISHER "Vantora3 developers")
set(V3_RELEASE_DATE 2026-12-10)
set(V3_SUMMARY "Single-player 2-D space shooter")
set(V3_ABOUT "Your ship flies at the bottom of the screen; fighters, asteroids and,
from level 10, enemy ships come down. Shoot them, dodge them, pick up
health, and watch the level rise with your score.")
set(V3_MAINTAINER "${V3_PUBLISHER} <vantora3@users.noreply.github.com>")
set(V3_HOMEPAGE https://github.com/vantora3/vantora3)
set(V3_SCREENSHOT_URL https://raw.githubusercontent.com/vantora3/vantora3/main/docs/play-screen.png)
