<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -2"/>
      <Point pos="2 -2"/>
      <Point pos="2 2"/>
      <Point pos="-2 2"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="algaehider"/>
    <Property name="AlgaeCount" value="16"/>
  </DefaultProperties>
</InteractiveObject>
