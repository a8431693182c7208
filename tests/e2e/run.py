"""The scenarios run with one desktop's driver:
  run.py DRIVER_MODULE [unittest's arguments and TEST...]"""

import sys

import scenarios

scenarios.main(sys.argv.pop(1))
