# What the About box shows. A packager sets these on the cmake command line;
# the two versions always follow the project's version.
set(PCHDUPES_COMPANY_NAME "pchdupes developers" CACHE STRING "Company named in the About box")
set(PCHDUPES_FILE_DESCRIPTION "Finds duplicate synthesizer patches" CACHE STRING "File description in the About box")
set(PCHDUPES_INTERNAL_NAME "pchdupes-gui" CACHE STRING "Internal name in the About box")
set(PCHDUPES_COPYRIGHT "Copyright (C) the pchdupes developers" CACHE STRING "Copyright line in the About box")
set(PCHDUPES_TRADEMARKS "No trademarks" CACHE STRING "Trademarks line in the About box")
set(PCHDUPES_ORIGINAL_NAME "pchdupes-gui" CACHE STRING "Original file name in the About box")
set(PCHDUPES_PRODUCT_NAME "pchdupes" CACHE STRING "Product name in the About box")
set(PCHDUPES_COMMENTS "Compares patches on the sections you pick" CACHE STRING "Comments in the About box")
set(PCHDUPES_WWW "pchdupes.example.org" CACHE STRING "Web address in the About box, without http://")
set(PCHDUPES_MAIL "pchdupes@example.org" CACHE STRING "Mail address in the About box")
